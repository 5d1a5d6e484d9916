/*
 * Runs LinuxHidTransport against FakeSysfs trees. It lists hidraw class entries in numeric order;
 * reads ids, serial number, USB port and strings from sysfs; derives the output report length from
 * the report descriptor; and opens and writes the /dev node. The fixture hands the transport the
 * fake sys and dev roots and a trace sink that collects into `traces`. Some tests pass their own
 * HidrawIo to see which nodes get opened, or to remove a class entry in the middle of a listing.
 * Together the tests pin how a listing ends (complete, cut short, no list), the system's error
 * texts and codes on open, and how CHidDevice picks among devices with the same ids.
 */
#include "LinuxHidTransport.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FakeSysfs.h"
#include "DeviceIdentity.h"
#include "HidDevice.h"

namespace fwu {
namespace {

using testing::FakeSysfs;

// Two id pairs: the tests treat the first as the supported device and the second as one the
// listing must not open.
constexpr std::uint16_t kVendor = 0x1D79;
constexpr std::uint16_t kProduct = 0x0102;
constexpr std::uint16_t kKeyboardVendor = 0x046D;
constexpr std::uint16_t kKeyboardProduct = 0xC31C;

class LinuxHidTransportTest : public ::testing::Test {
protected:
    // The sink lambda captures `this`, so a transport built here must not outlive the fixture.
    LinuxHidTransport MakeTransport() {
        return LinuxHidTransport(fake.Sys(), fake.Dev(),
                                 [this](std::string_view text) { traces.emplace_back(text); });
    }
    std::string NodeName(unsigned number) const { return fake.Node(number).string(); }
    // Keeps only the interfaces, dropping how the listing ended.
    std::vector<InterfaceInfo> List(LinuxHidTransport& transport) {
        return transport.ListInterfaces().interfaces;
    }

    FakeSysfs fake;
    std::vector<std::string> traces;
};

TEST_F(LinuxHidTransportTest, EnumeratesNodesInNumericOrder) {
    // The entries are created out of order, plus a non-numeric class entry. The list must sort by
    // number (2, 9, 10, whereas text order puts 10 before 2) and leave hidrawfoo out.
    for (unsigned number : {10u, 2u, 9u, 0u}) fake.AddHidraw(number, kVendor, kProduct);
    std::filesystem::create_directories(fake.Sys() / "class/hidraw/hidrawfoo");
    LinuxHidTransport transport = MakeTransport();

    std::vector<std::string> listed;
    for (const InterfaceInfo& info : List(transport)) listed.push_back(info.path);
    EXPECT_EQ(listed, (std::vector<std::string>{NodeName(0), NodeName(2), NodeName(9),
                                                NodeName(10)}));
    for (const std::string& path : listed) EXPECT_NE(transport.Open(path).connection, nullptr);
}

// Only the nodes of the hidraw class are ever opened, whatever path a caller passes.
TEST_F(LinuxHidTransportTest, OpensOnlyListedNodes) {
    // A path outside the hidraw class is refused even when the file exists. So is hidraw1, which
    // has no class entry. Both give ENODEV's text.
    fake.AddHidraw(0, kVendor, kProduct);
    LinuxHidTransport transport = MakeTransport();
    const std::string elsewhere = (fake.Dev() / "not-hidraw").string();
    std::ofstream(elsewhere).put('x');
    const OpenResult result = transport.Open(elsewhere);
    EXPECT_EQ(result.connection, nullptr);
    EXPECT_EQ(result.error, "No such device");
    EXPECT_EQ(transport.Open(NodeName(1)).error, "No such device");
}

// What tells units of one kind apart after a replug: the serial number and the USB port.
TEST_F(LinuxHidTransportTest, ListsSerialNumberPortAndStrings) {
    // Port "1-3.4" sits behind a hub. The port is the name of the USB device folder, not of the
    // bus folder that also holds idVendor.
    fake.AddUsbHidraw(0, kVendor, kProduct, "1-2", "UNIT-A");
    fake.AddUsbHidraw(1, kVendor, kProduct, "1-3.4", "UNIT-B");
    fake.AddUsbHidraw(2, kVendor, kProduct, "2-1", "UNIT-A");  // same serial, other port
    fake.AddVirtualHidraw(3, kVendor, kProduct, "uhid-7");
    fake.AddHidraw(4, kVendor, kProduct);  // no HID_UNIQ line at all
    LinuxHidTransport transport = MakeTransport();
    const std::vector<InterfaceInfo> listed = List(transport);
    ASSERT_EQ(listed.size(), 5u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"UNIT-A", "1-2"}, {"UNIT-B", "1-3.4"}, {"UNIT-A", "2-1"}, {"uhid-7", ""}, {"", ""}};
    // 65 is the 64 output bytes of kVendor64Descriptor plus one report-ID byte.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(listed[i].serialNumber, expected[i].first) << i;
        EXPECT_EQ(listed[i].usbPort, expected[i].second) << i;
        EXPECT_TRUE(listed[i].attributesKnown) << i;
        EXPECT_EQ(listed[i].outputReportByteLength, 65) << i;
    }
    EXPECT_EQ(listed[1].manufacturer, "Fake Maker");
    EXPECT_EQ(listed[1].product, "Fake Unit");
    // The uhid device has no USB folder, so it has no port and no strings.
    EXPECT_EQ(listed[3].product, "");

    // The serial number alone selects two units; adding the port narrows it to the one on node 2.
    DeviceSelector serialA;
    serialA.serialNumber = "UNIT-A";
    EXPECT_EQ(Select(listed, serialA).size(), 2u);
    serialA.usbPort = "2-1";
    ASSERT_EQ(Select(listed, serialA).size(), 1u);
    EXPECT_EQ(Select(listed, serialA)[0].path, NodeName(2));
}

TEST_F(LinuxHidTransportTest, SerialWithBytesOutsideAsciiIsKeptAsItIs) {
    fake.AddHidraw(0, kVendor, kProduct);
    // The serial number keeps its raw bytes. Printable writes each byte outside printable ASCII as
    // \xHH and leaves the others as they are.
    fake.WriteUevent(0, "HID_ID=0003:00001D79:00000102\nHID_UNIQ=\xC3\xA9t\xE9\x01\n");
    LinuxHidTransport transport = MakeTransport();
    const std::string serial = List(transport)[0].serialNumber;
    EXPECT_EQ(serial, "\xC3\xA9t\xE9\x01");
    EXPECT_EQ(Printable(serial), "\\xC3\\xA9t\\xE9\\x01");
}

// The fake tree has sys/class but no hidraw folder. That is a complete, empty list, not an error.
TEST_F(LinuxHidTransportTest, NoHidrawClassMeansAnEmptyList) {
    LinuxHidTransport transport = MakeTransport();
    const InterfaceList list = transport.ListInterfaces();
    EXPECT_EQ(list.end, ListEnd::kComplete);
    EXPECT_TRUE(list.interfaces.empty());
}

TEST_F(LinuxHidTransportTest, MissingSysfsMeansNoList) {
    // With no sys root the result is kNoList, and the error suggests checking the sysfs mount.
    LinuxHidTransport transport(fake.Sys() / "absent", fake.Dev());
    const InterfaceList list = transport.ListInterfaces();
    EXPECT_EQ(list.end, ListEnd::kNoList);
    EXPECT_NE(list.error.find("is sysfs mounted?"), std::string::npos) << list.error;
}

TEST_F(LinuxHidTransportTest, OpenedInterfaceHasItsIdsAndReportLength) {
    fake.AddHidraw(0, kVendor, kProduct, testing::kReportIdDescriptor);
    fake.AddHidraw(1, kKeyboardVendor, kKeyboardProduct, testing::kInputOnlyDescriptor);
    LinuxHidTransport transport = MakeTransport();

    OpenResult first = transport.Open(NodeName(0));
    ASSERT_NE(first.connection, nullptr);
    HidAttributes attributes;
    HidCaps caps;
    ASSERT_TRUE(first.connection->GetAttributes(attributes));
    ASSERT_TRUE(first.connection->GetCaps(caps));
    EXPECT_EQ(attributes.vendorId, kVendor);
    EXPECT_EQ(attributes.productId, kProduct);
    // The report-ID descriptor's largest output report is 32 bytes, plus its ID byte: 33. The
    // input-only descriptor has no output report, so its length is 0.
    EXPECT_EQ(caps.outputReportByteLength, 33);

    OpenResult second = transport.Open(NodeName(1));
    ASSERT_NE(second.connection, nullptr);
    ASSERT_TRUE(second.connection->GetCaps(caps));
    EXPECT_EQ(caps.outputReportByteLength, 0);
}

// Each sysfs file feeds one getter. Without uevent the attributes fail, and without
// report_descriptor the caps fail. Opening succeeds in both cases.
TEST_F(LinuxHidTransportTest, UnreadableSysfsFilesMakeAttributesOrCapsFail) {
    fake.AddHidraw(0, kVendor, kProduct);
    fake.AddHidraw(1, kVendor, kProduct);
    fake.RemoveSysfsFile(0, "uevent");
    fake.RemoveSysfsFile(1, "report_descriptor");
    LinuxHidTransport transport = MakeTransport();
    HidAttributes attributes;
    HidCaps caps;

    OpenResult noIds = transport.Open(NodeName(0));
    ASSERT_NE(noIds.connection, nullptr);
    EXPECT_FALSE(noIds.connection->GetAttributes(attributes));
    EXPECT_TRUE(noIds.connection->GetCaps(caps));

    OpenResult noDescriptor = transport.Open(NodeName(1));
    ASSERT_NE(noDescriptor.connection, nullptr);
    EXPECT_TRUE(noDescriptor.connection->GetAttributes(attributes));
    EXPECT_FALSE(noDescriptor.connection->GetCaps(caps));
}

// A node whose attributes cannot be read is not described as some other device, nor left
// out of a list that claims to be complete: a station would take the unit for unplugged.
TEST_F(LinuxHidTransportTest, AListedNodeThatCannotBeReadCutsTheListingShort) {
    // The listing goes on past hidraw1 but ends kCutShort, naming it in the error and writing a
    // trace.
    fake.AddHidraw(0, kVendor, kProduct);
    fake.AddHidraw(1, kVendor, kProduct);
    fake.AddHidraw(2, kVendor, kProduct);
    fake.RemoveSysfsFile(1, "uevent");
    LinuxHidTransport transport = MakeTransport();
    const InterfaceList list = transport.ListInterfaces();
    EXPECT_EQ(list.end, ListEnd::kCutShort);
    EXPECT_EQ(list.error, "cannot read the attributes of " + NodeName(1) + " in sysfs");
    ASSERT_EQ(list.interfaces.size(), 2u);
    EXPECT_EQ(list.interfaces[0].path, NodeName(0));
    EXPECT_EQ(list.interfaces[1].path, NodeName(2));
    ASSERT_FALSE(traces.empty());

    // AddHidraw writes the uevent again into the folders that already exist, so the next listing
    // is complete.
    fake.AddHidraw(1, kVendor, kProduct);  // readable again
    EXPECT_EQ(transport.ListInterfaces().end, ListEnd::kComplete);
}

// The real calls, with the nodes that were opened noted.
class NotingIo : public HidrawIo {
public:
    // Records each path, then delegates to a fresh SystemHidrawIo for the real call.
    int Open(const char* path, int flags) override {
        opened.emplace_back(path);
        return SystemHidrawIo().Open(path, flags);
    }
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
        return SystemHidrawIo().Poll(fds, count, timeoutMs);
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override {
        return SystemHidrawIo().Write(fd, data, size);
    }
    int Access(const char* path, int mode) override { return SystemHidrawIo().Access(path, mode); }

    std::vector<std::string> opened;
};

// A listing opens only the nodes of supported devices: a keyboard is described from sysfs
// and its permissions, never opened.
TEST_F(LinuxHidTransportTest, ListingOpensOnlySupportedDevices) {
    // Node 0 is never opened, yet canOpen is true for it, so the answer must come from an access
    // check on the node.
    fake.AddHidraw(0, kKeyboardVendor, kKeyboardProduct);
    fake.AddHidraw(1, kVendor, kProduct);
    NotingIo io;
    LinuxHidTransport transport(fake.Sys(), fake.Dev(), {}, io);
    const std::vector<InterfaceInfo> infos = List(transport);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(io.opened, std::vector<std::string>{NodeName(1)});
    EXPECT_TRUE(infos[0].canOpen) << infos[0].openError;
    EXPECT_EQ(infos[0].attributes.vendorId, kKeyboardVendor);
    EXPECT_TRUE(infos[1].canOpen);
}

// The unit in hidraw1 is unplugged while the listing describes it (here: as the listing
// opens it). What was read of it may be half a device going away, without its serial
// number: it is left out, and the list stays complete, since the unit is gone indeed.
class UnpluggingIo : public NotingIo {
public:
    explicit UnpluggingIo(std::filesystem::path entry) : classEntry(std::move(entry)) {}
    // Removes the class entry right after opening the watched node, i.e. while the listing is
    // describing it. The opened descriptor is still returned.
    int Open(const char* path, int flags) override {
        const int fd = NotingIo::Open(path, flags);
        if (path == node) std::filesystem::remove_all(classEntry);
        return fd;
    }
    std::string node;
    std::filesystem::path classEntry;
};

// hidraw1's class entry disappears as it is opened. The listing drops it and still ends complete,
// with only hidraw0 and its serial.
TEST_F(LinuxHidTransportTest, AUnitUnpluggedWhileItIsDescribedIsLeftOut) {
    fake.AddVirtualHidraw(0, kVendor, kProduct, "U0");
    fake.AddVirtualHidraw(1, kVendor, kProduct, "U1");
    UnpluggingIo io(fake.Sys() / "class/hidraw/hidraw1");
    io.node = NodeName(1);
    LinuxHidTransport transport(fake.Sys(), fake.Dev(), {}, io);
    const InterfaceList list = transport.ListInterfaces();
    EXPECT_EQ(list.end, ListEnd::kComplete);
    ASSERT_EQ(list.interfaces.size(), 1u);
    EXPECT_EQ(list.interfaces[0].path, NodeName(0));
    EXPECT_EQ(list.interfaces[0].serialNumber, "U0");
}

// A directory node gives EISDIR's text, classed as kOther. A missing node is kNoSuchFile. In a
// listing, an unopenable node is still described from sysfs, with canOpen false and the error
// recorded.
TEST_F(LinuxHidTransportTest, NodeThatCannotBeOpenedGivesTheSystemsReason) {
    fake.AddHidraw(0, kVendor, kProduct);
    fake.AddHidraw(1, kVendor, kProduct);
    fake.MakeNodeUnopenable(0);
    std::filesystem::remove(fake.Node(1));  // udev has not made the node yet
    LinuxHidTransport transport = MakeTransport();

    const OpenResult folder = transport.Open(NodeName(0));
    EXPECT_EQ(folder.connection, nullptr);
    EXPECT_EQ(folder.error, "Is a directory");
    EXPECT_EQ(folder.errorCode, SystemErrorCode::kOther);
    const OpenResult missing = transport.Open(NodeName(1));
    EXPECT_EQ(missing.error, "No such file or directory");
    EXPECT_EQ(missing.errorCode, SystemErrorCode::kNoSuchFile);
    // A path that is no hidraw node of the list is never opened.
    EXPECT_EQ(transport.Open((fake.Dev() / "null").string()).errorCode, SystemErrorCode::kGone);

    const std::vector<InterfaceInfo> infos = List(transport);
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_FALSE(infos[0].canOpen);
    EXPECT_EQ(infos[0].openError, "Is a directory");
    EXPECT_EQ(infos[0].openErrorCode, SystemErrorCode::kOther);
    EXPECT_TRUE(infos[0].attributesKnown);
    EXPECT_EQ(infos[0].outputReportByteLength, 65);
}

// Root opens a node whatever its mode, so as root the lookup runs in a child that has
// dropped to an unprivileged user.
TEST_F(LinuxHidTransportTest, NodeWithoutPermissionIsPermissionDenied) {
    fake.AddHidraw(0, kVendor, kProduct);
    // Mode 0 takes read and write from everyone, the owner included.
    ASSERT_EQ(chmod(fake.Node(0).c_str(), 0), 0);
    auto lookUp = [this] {
        LinuxHidTransport transport = MakeTransport();
        const OpenResult result = transport.Open(NodeName(0));
        const std::vector<InterfaceInfo> listed = transport.ListInterfaces().interfaces;
        return result.connection == nullptr && result.error == "Permission denied" &&
               result.errorCode == SystemErrorCode::kPermission && listed.size() == 1 &&
               listed[0].openErrorCode == SystemErrorCode::kPermission;
    };
    // A non-root user is refused by the mode itself, so the check runs here directly.
    if (geteuid() != 0) {
        EXPECT_TRUE(lookUp());
        return;
    }
    // The child, once unprivileged, needs to get into the owner-only temporary tree.
    fake.OpenToEveryone();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is dropped first, because after setuid to a non-root user setgid is no longer
        // allowed.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // _exit leaves the forked copy without unwinding or running the fixture's teardown, so the
        // tree is removed only by the parent.
        _exit(!dropped ? 2 : lookUp() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal fails here instead of being read as an exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused with \"Permission denied\", 2: setuid failed";
}

TEST_F(LinuxHidTransportTest, WriteSendsTheWholeReportToTheNode) {
    fake.AddHidraw(0, kVendor, kProduct);
    LinuxHidTransport transport = MakeTransport();
    OpenResult lookup = transport.Open(NodeName(0));
    ASSERT_NE(lookup.connection, nullptr);
    std::vector<std::uint8_t> report(65);
    // The bytes 0..64 make any reordering or truncation show in the comparison.
    for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i);
    const WriteResult result = lookup.connection->Write(report, std::chrono::milliseconds(100));
    EXPECT_TRUE(result.ok) << result.error;
    // Closes the node before reading back what landed in it.
    lookup.connection.reset();
    EXPECT_EQ(fake.NodeContents(0), report);
}

TEST_F(LinuxHidTransportTest, TracesGoToTheSink) {
    LinuxHidTransport transport = MakeTransport();
    transport.Trace("Request interface data error\n");
    EXPECT_EQ(traces, std::vector<std::string>{"Request interface data error\n"});
    // With no sink, Trace drops the text without error.
    LinuxHidTransport silent(fake.Sys(), fake.Dev());
    silent.Trace("dropped\n");
}

// The device layer's search over this backend: a keyboard first, then an unopenable device
// and two openable ones, all with the same IDs.
TEST_F(LinuxHidTransportTest, DeviceLayerSkipsUnopenableAndCountsSameIdDevices) {
    // All devices but the keyboard share one id pair. Index 0 skips unopenable hidraw1 and gets
    // hidraw2 with length 65. Index 1 gets hidraw10 with length 33. Index 2 finds nothing, and the
    // device layer traces one line.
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
