#include "LinuxHidTransport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSysfs.h"
#include "HidDevice.h"

namespace fwu {
namespace {

using testing::FakeSysfs;

constexpr std::uint16_t kVendor = 0x1D79;
constexpr std::uint16_t kProduct = 0x0102;
constexpr std::uint16_t kKeyboardVendor = 0x046D;
constexpr std::uint16_t kKeyboardProduct = 0xC31C;

class LinuxHidTransportTest : public ::testing::Test {
protected:
    LinuxHidTransport MakeTransport() {
        return LinuxHidTransport(fake.Sys(), fake.Dev(),
                                 [this](std::string_view text) { traces.emplace_back(text); });
    }
    std::string NodeName(unsigned number) const { return fake.Node(number).string(); }

    FakeSysfs fake;
    std::vector<std::string> traces;
};

TEST_F(LinuxHidTransportTest, EnumeratesNodesInNumericOrder) {
    for (unsigned number : {10u, 2u, 9u, 0u}) fake.AddHidraw(number, kVendor, kProduct);
    std::filesystem::create_directories(fake.Sys() / "class/hidraw/hidrawfoo");
    LinuxHidTransport transport = MakeTransport();

    std::vector<std::string> listed;
    for (const InterfaceInfo& info : transport.ListInterfaces()) listed.push_back(info.path);
    EXPECT_EQ(listed, (std::vector<std::string>{NodeName(0), NodeName(2), NodeName(9),
                                                NodeName(10)}));
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(transport.OpenInterface(index).path, listed[static_cast<std::size_t>(index)]);
    }
    EXPECT_EQ(transport.OpenInterface(4).status, InterfaceStatus::kEndOfList);
    EXPECT_EQ(transport.OpenInterface(-1).status, InterfaceStatus::kEndOfList);
}

TEST_F(LinuxHidTransportTest, NoHidrawClassMeansAnEmptyList) {
    LinuxHidTransport transport = MakeTransport();
    EXPECT_EQ(transport.OpenInterface(0).status, InterfaceStatus::kEndOfList);
    EXPECT_TRUE(transport.ListInterfaces().empty());
}

TEST_F(LinuxHidTransportTest, MissingSysfsMeansNoList) {
    LinuxHidTransport transport(fake.Sys() / "absent", fake.Dev());
    const InterfaceLookup lookup = transport.OpenInterface(0);
    EXPECT_EQ(lookup.status, InterfaceStatus::kNoList);
    EXPECT_NE(lookup.error.find("is sysfs mounted?"), std::string::npos) << lookup.error;
}

TEST_F(LinuxHidTransportTest, OpenedInterfaceHasItsIdsAndReportLength) {
    fake.AddHidraw(0, kVendor, kProduct, testing::kReportIdDescriptor);
    fake.AddHidraw(1, kKeyboardVendor, kKeyboardProduct, testing::kInputOnlyDescriptor);
    LinuxHidTransport transport = MakeTransport();

    InterfaceLookup first = transport.OpenInterface(0);
    ASSERT_EQ(first.status, InterfaceStatus::kOpened);
    HidAttributes attributes;
    HidCaps caps;
    ASSERT_TRUE(first.connection->GetAttributes(attributes));
    ASSERT_TRUE(first.connection->GetCaps(caps));
    EXPECT_EQ(attributes.vendorId, kVendor);
    EXPECT_EQ(attributes.productId, kProduct);
    EXPECT_EQ(caps.outputReportByteLength, 33);

    InterfaceLookup second = transport.OpenInterface(1);
    ASSERT_EQ(second.status, InterfaceStatus::kOpened);
    ASSERT_TRUE(second.connection->GetCaps(caps));
    EXPECT_EQ(caps.outputReportByteLength, 0);
}

TEST_F(LinuxHidTransportTest, UnreadableSysfsFilesMakeAttributesOrCapsFail) {
    fake.AddHidraw(0, kVendor, kProduct);
    fake.AddHidraw(1, kVendor, kProduct);
    fake.RemoveSysfsFile(0, "uevent");
    fake.RemoveSysfsFile(1, "report_descriptor");
    LinuxHidTransport transport = MakeTransport();
    HidAttributes attributes;
    HidCaps caps;

    InterfaceLookup noIds = transport.OpenInterface(0);
    ASSERT_EQ(noIds.status, InterfaceStatus::kOpened);
    EXPECT_FALSE(noIds.connection->GetAttributes(attributes));
    EXPECT_TRUE(noIds.connection->GetCaps(caps));

    InterfaceLookup noDescriptor = transport.OpenInterface(1);
    ASSERT_EQ(noDescriptor.status, InterfaceStatus::kOpened);
    EXPECT_TRUE(noDescriptor.connection->GetAttributes(attributes));
    EXPECT_FALSE(noDescriptor.connection->GetCaps(caps));
    EXPECT_FALSE(transport.ListInterfaces()[0].attributesKnown);
}

TEST_F(LinuxHidTransportTest, NodeThatCannotBeOpenedGivesTheSystemsReason) {
    fake.AddHidraw(0, kVendor, kProduct);
    fake.AddHidraw(1, kVendor, kProduct);
    fake.MakeNodeUnopenable(0);
    std::filesystem::remove(fake.Node(1));  // udev has not made the node yet
    LinuxHidTransport transport = MakeTransport();

    const InterfaceLookup folder = transport.OpenInterface(0);
    EXPECT_EQ(folder.status, InterfaceStatus::kCannotOpen);
    EXPECT_EQ(folder.path, NodeName(0));
    EXPECT_EQ(folder.error, "Is a directory");
    EXPECT_EQ(transport.OpenInterface(1).error, "No such file or directory");

    const std::vector<InterfaceInfo> infos = transport.ListInterfaces();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_FALSE(infos[0].canOpen);
    EXPECT_EQ(infos[0].openError, "Is a directory");
    EXPECT_TRUE(infos[0].attributesKnown);
    EXPECT_EQ(infos[0].outputReportByteLength, 65);
}

// Root opens a node whatever its mode, so as root the lookup runs in a child that has
// dropped to an unprivileged user.
TEST_F(LinuxHidTransportTest, NodeWithoutPermissionIsPermissionDenied) {
    fake.AddHidraw(0, kVendor, kProduct);
    ASSERT_EQ(chmod(fake.Node(0).c_str(), 0), 0);
    auto lookUp = [this] {
        const InterfaceLookup lookup = MakeTransport().OpenInterface(0);
        return lookup.status == InterfaceStatus::kCannotOpen && lookup.error == "Permission denied";
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(lookUp());
        return;
    }
    fake.OpenToEveryone();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        _exit(!dropped ? 2 : lookUp() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused with \"Permission denied\", 2: setuid failed";
}

TEST_F(LinuxHidTransportTest, WriteSendsTheWholeReportToTheNode) {
    fake.AddHidraw(0, kVendor, kProduct);
    LinuxHidTransport transport = MakeTransport();
    InterfaceLookup lookup = transport.OpenInterface(0);
    ASSERT_EQ(lookup.status, InterfaceStatus::kOpened);
    std::vector<std::uint8_t> report(65);
    for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i);
    const WriteResult result = lookup.connection->Write(report, std::chrono::milliseconds(100));
    EXPECT_TRUE(result.ok) << result.error;
    lookup.connection.reset();
    EXPECT_EQ(fake.NodeContents(0), report);
}

TEST_F(LinuxHidTransportTest, TracesGoToTheSink) {
    LinuxHidTransport transport = MakeTransport();
    transport.Trace("Request interface data error\n");
    EXPECT_EQ(traces, std::vector<std::string>{"Request interface data error\n"});
    LinuxHidTransport silent(fake.Sys(), fake.Dev());
    silent.Trace("dropped\n");
}

// The device layer's search over this backend: a keyboard first, then an unopenable device
// and two openable ones, all with the same IDs.
TEST_F(LinuxHidTransportTest, DeviceLayerSkipsUnopenableAndCountsSameIdDevices) {
    fake.AddHidraw(0, kKeyboardVendor, kKeyboardProduct, testing::kInputOnlyDescriptor);
    fake.AddHidraw(1, kVendor, kProduct);
    fake.AddHidraw(2, kVendor, kProduct);
    fake.AddHidraw(10, kVendor, kProduct, testing::kReportIdDescriptor);
    fake.MakeNodeUnopenable(1);
    LinuxHidTransport transport = MakeTransport();
    CHidDevice device(transport);

    ASSERT_TRUE(device.Open(kVendor, kProduct, 0));
    EXPECT_EQ(device.GetPath(), NodeName(2));
    EXPECT_EQ(device.GetOutputReportByteLength(), 65);
    device.Close();
    ASSERT_TRUE(device.Open(kVendor, kProduct, 1));
    EXPECT_EQ(device.GetPath(), NodeName(10));
    EXPECT_EQ(device.GetOutputReportByteLength(), 33);
    device.Close();
    traces.clear();
    EXPECT_FALSE(device.Open(kVendor, kProduct, 2));
    EXPECT_EQ(traces, std::vector<std::string>{"Request interface data error\n"});
}

}  // namespace
}  // namespace fwu
