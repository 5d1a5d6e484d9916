// The Windows backend on the HID interfaces Wine offers: its own virtual mouse and keyboard
// (vendor 0x845E), which open and describe themselves but are not devices of ours.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "DebugOutputListener.h"
#include "Downloader.h"
#include "RunningUnderWine.h"
#include "WindowsHidTransport.h"

namespace fwu::win {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kWineVendor = 0x845E;
// The exact text, newline included, that both the trace sink and the debugger output must receive
// once per device kind.
constexpr const char* kEndOfListTrace = "Request interface data error\n";

class WineHidTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body; the transport member is still constructed.
        if (!RunningUnderWine()) GTEST_SKIP() << "these expectations hold for Wine's HID set";
    }

    WindowsHidTransport transport;
};

TEST_F(WineHidTest, ListsWinesTwoVirtualInterfaces) {
    const InterfaceList list = transport.ListInterfaces();
    EXPECT_EQ(list.end, ListEnd::kComplete);
    const std::vector<InterfaceInfo>& interfaces = list.interfaces;
    ASSERT_EQ(interfaces.size(), 2u);
    std::vector<std::uint16_t> products;
    for (const InterfaceInfo& info : interfaces) {
        EXPECT_FALSE(info.path.empty());
        EXPECT_TRUE(info.attributesKnown) << info.path;
        EXPECT_TRUE(info.canOpen) << info.path << ": " << info.openError;
        EXPECT_EQ(info.attributes.vendorId, kWineVendor) << info.path;
        products.push_back(info.attributes.productId);
    }
    std::sort(products.begin(), products.end());
    // Sorted so the enumeration order does not matter: the two product ids must be 1 and 2.
    EXPECT_EQ(products, (std::vector<std::uint16_t>{0x0001, 0x0002}));
}

TEST_F(WineHidTest, OpensEachInterfaceByItsPath) {
    const std::vector<InterfaceInfo> listed = transport.ListInterfaces().interfaces;
    ASSERT_EQ(listed.size(), 2u);
    for (std::size_t index = 0; index < listed.size(); ++index) {
        // Opening by the listed path must reach the same interface, with the product id and output
        // report length the listing gave.
        OpenResult lookup = transport.Open(listed[index].path);
        ASSERT_TRUE(lookup.connection) << index << ": " << lookup.error;
        HidAttributes attributes;
        HidCaps caps;
        ASSERT_TRUE(lookup.connection->GetAttributes(attributes));
        EXPECT_TRUE(lookup.connection->GetCaps(caps));
        EXPECT_EQ(attributes.productId, listed[index].attributes.productId);
        EXPECT_EQ(caps.outputReportByteLength, listed[index].outputReportByteLength);
    }
    // A path that names no device must fail with both a message and a classified code.
    const OpenResult absent = transport.Open("\\\\?\\hid#no_such_device#0");
    EXPECT_FALSE(absent.connection);
    EXPECT_FALSE(absent.error.empty());
    EXPECT_NE(absent.errorCode, SystemErrorCode::kNone) << absent.error;
}

TEST_F(WineHidTest, FindDeviceSkipsWinesInterfacesAndEndsWithTheTraces) {
    // Started before any tracing, so every debugger write made during the search is caught.
    test::DebugOutputListener listener;
    ASSERT_TRUE(listener.Listening());
    std::vector<std::string> sunk;
    // A second transport whose trace sink collects each text, so the traces can be compared with
    // what reached the debugger output.
    WindowsHidTransport traced([&sunk](std::string_view text) { sunk.emplace_back(text); });
    CDownloader downloader(traced);

    // The search is expected to succeed yet open nothing, because neither of Wine's interfaces
    // belongs to a device of ours.
    EXPECT_TRUE(downloader.FindDevice());
    EXPECT_FALSE(downloader.IsDeviceOpen());

    // Each row of the device kind table visits both interfaces and ends at the list's end.
    const std::vector<std::string> expected(kDeviceKindTable.size(), kEndOfListTrace);
    // One end-of-list trace per row of kDeviceKindTable; a table of three rows gives three
    // identical texts.
    EXPECT_EQ(sunk, expected);
    // The debugger output arrives through the listener's thread, so the test polls up to 200 times
    // at 10 ms (2 s), stopping as soon as enough texts have come in.
    for (int i = 0; i < 200 && listener.Texts().size() < expected.size(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(listener.Texts(), expected);  // the debugger output, exactly
}

TEST_F(WineHidTest, DeviceOpensWinesInterfaceByItsIdsAndAFailedWriteIsToldNotHung) {
    const std::vector<InterfaceInfo> listed = transport.ListInterfaces().interfaces;
    ASSERT_FALSE(listed.empty());
    const InterfaceInfo& first = listed.front();
    CHidDevice device(transport);
    // A 500 ms bound keeps a write that never completes from hanging the test.
    device.SetWriteTimeout(500ms);
    // The third argument picks among the interfaces that match the ids. Index 0 must be the first
    // one listed; since only one interface has this product id, index 1 fails.
    ASSERT_TRUE(device.Open(kWineVendor, first.attributes.productId, 0));
    EXPECT_EQ(device.GetPath(), first.path);
    EXPECT_EQ(device.GetOutputReportByteLength(), first.outputReportByteLength);

    device.Close();
    EXPECT_FALSE(device.IsOpen());

    EXPECT_FALSE(device.Open(kWineVendor, first.attributes.productId, 1));  // only one

    // Wine's mouse and keyboard take no output reports.
    OpenResult opened = transport.Open(first.path);
    ASSERT_TRUE(opened.connection) << opened.error;
    // At least 2 bytes even when the interface reports a shorter output report; a length of 0
    // gives 2.
    const std::vector<std::uint8_t> report(std::max<int>(first.outputReportByteLength, 2));
    const WriteResult written = opened.connection->Write(report, 500ms);
    // Wine's mouse and keyboard take no output report, so the write must fail with a message
    // within the 500 ms instead of hanging.
    EXPECT_FALSE(written.ok);
    EXPECT_FALSE(written.error.empty());
}

}  // namespace
}  // namespace fwu::win
