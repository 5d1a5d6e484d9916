// Choosing devices by path, serial number and USB port; text from devices shown safely.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceIdentity.h"

namespace fwu {
namespace {

// Every unit here has VID:PID 0x1D79:0x0102, so the selector can tell units apart only by path,
// serial number and port.
InterfaceInfo Unit(std::string path, std::string serial, std::string port) {
    InterfaceInfo info;
    info.path = std::move(path);
    info.attributes = {0x1D79, 0x0102, 0};
    info.attributesKnown = true;
    info.serialNumber = std::move(serial);
    info.usbPort = std::move(port);
    return info;
}

std::vector<std::string> PathsChosen(const DeviceSelector& selector) {
    // Two units share serial A1, on ports 1-2 and 1-3; the third sits on 1-2.1 behind a hub; the
    // last has neither serial nor port.
    const std::vector<InterfaceInfo> units = {
        Unit("/dev/hidraw3", "A1", "1-2"), Unit("/dev/hidraw13", "A1", "1-3"),
        Unit("/dev/hidraw4", "B2", "1-2.1"), Unit("/dev/hidraw5", "", "")};
    std::vector<std::string> paths;
    for (const InterfaceInfo& info : Select(units, selector)) paths.push_back(info.path);
    return paths;
}

TEST(DeviceSelector, ChoosesByEveryFieldThatIsSet) {
    struct Case {
        DeviceSelector selector;
        std::vector<std::string> paths;
    };
    const std::vector<Case> cases = {
        {{}, {"/dev/hidraw3", "/dev/hidraw13", "/dev/hidraw4", "/dev/hidraw5"}},
        {{"hidraw3", "", ""}, {"/dev/hidraw3"}},  // the node name, not a suffix of hidraw13
        {{"/dev/hidraw13", "", ""}, {"/dev/hidraw13"}},
        {{"dev/hidraw3", "", ""}, {}},  // with a separator it must be the whole path
        {{"", "A1", ""}, {"/dev/hidraw3", "/dev/hidraw13"}},
        {{"", "a1", ""}, {}},  // serial numbers are compared exactly
        {{"", "A1", "1-3"}, {"/dev/hidraw13"}},
        {{"", "", "1-2"}, {"/dev/hidraw3"}},  // not the hub's port 1-2.1
        {{"", "B2", "1-2"}, {}},
    };
    // An empty selector keeps all four units and each set field narrows the list: serial B2 with
    // port 1-2 matches nothing because B2 sits on 1-2.1.
    for (const Case& c : cases) {
        EXPECT_EQ(PathsChosen(c.selector), c.paths) << c.selector.Describe();
    }
}

TEST(DeviceSelector, DescribesItselfAsTheCommandLineSaysIt) {
    EXPECT_EQ(DeviceSelector{}.Describe(), "");
    // Flags come in path, serial, port order, and values are written as given, spaces included; an
    // empty selector describes itself as an empty string.
    EXPECT_EQ((DeviceSelector{"hidraw2", "S 1", "1-4"}.Describe()),
              "--device hidraw2 --serial S 1 --port 1-4");
    EXPECT_EQ((DeviceSelector{"", "\x1b[2J", ""}.Describe()), "--serial \\x1B[2J");
}

TEST(Printable, KeepsPrintableAsciiAndEscapesEveryOtherByte) {
    EXPECT_EQ(Printable("SN-0042 x"), "SN-0042 x");
    EXPECT_EQ(Printable("\xC3\xA9\n\t"), "\\xC3\\xA9\\x0A\\x09");
    EXPECT_EQ(Printable("a\\b"), "a\\x5Cb");  // so an escape can never be forged
    // The length-taking constructor keeps the leading NUL, where a plain literal would end the
    // string.
    EXPECT_EQ(Printable(std::string("\0z", 2)), "\\x00z");
}

TEST(IdentityOf, CarriesWhatTheListSaid) {
    InterfaceInfo info = Unit("/dev/hidraw1", "S9", "2-1");
    info.outputReportByteLength = 65;
    info.product = "Unit";
    const DeviceIdentity identity = IdentityOf(info);
    // The IDs set by Unit map to the Addressed32 kind; reportLength is taken from the output
    // report byte length.
    EXPECT_EQ(identity.kind, DeviceKind::kAddressed32);
    EXPECT_EQ(identity.serialNumber, "S9");
    EXPECT_EQ(identity.usbPort, "2-1");
    EXPECT_EQ(identity.product, "Unit");
    EXPECT_EQ(identity.reportLength, 65);
    EXPECT_EQ(VidPidText(0x0F0D, 0x55), "0F0D:0055");
    // Without known attributes no kind is derived.
    info.attributesKnown = false;
    EXPECT_FALSE(KindOfInterface(info));
}

}  // namespace
}  // namespace fwu
