// The identity of a HID interface: the string parsing on its own, then the system calls on
// the interfaces Wine offers (its virtual mouse and keyboard, which have no USB ancestor).
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "RunningUnderWine.h"
#include "WinHandles.h"
#include "WinHidIdentity.h"

namespace fwu::win {
namespace {

// The table covers UTF-8 output of one to four bytes, each way a surrogate can be left unpaired,
// and an embedded null. The null must survive because the string's length, not a terminator,
// bounds the input.
TEST(Utf8FromUtf16Test, ConvertsEveryRangeAndReplacesUnpairedSurrogates) {
    struct Case {
        std::wstring in;
        std::string out;
    };
    // Every unpaired surrogate becomes the same three-byte sequence. In the last-but-one row, the
    // first of two high surrogates is replaced, and the second one pairs with the low surrogate
    // after it.
    const Case cases[] = {
        {L"", ""},
        {L"SN-0042", "SN-0042"},
        {L"\u00e9", "\xC3\xA9"},                           // two bytes
        {L"\u20ac1", "\xE2\x82\xAC" "1"},                  // three bytes
        {L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},             // a pair: U+1F600
        {L"a\xD800" L"b", "a\xEF\xBF\xBD" "b"},            // high surrogate alone
        {L"\xDC00" L"a", "\xEF\xBF\xBD" "a"},              // low surrogate first
        {L"a\xD83D", "a\xEF\xBF\xBD"},                     // high surrogate at the end
        {L"\xD800\xD800\xDC00", "\xEF\xBF\xBD\xF0\x90\x80\x80"},  // second high one pairs
        {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        // Prints the expected bytes escaped, so a mismatch in non-ASCII output stays readable.
        EXPECT_EQ(Utf8FromUtf16(c.in), c.out) << ::testing::PrintToString(c.out);
    }
}

TEST(HidBufferTextTest, EndsAtTheTerminatorOrAtAFullBuffer) {
    // HidBufferText stops at the first null. When the buffer has no null, as in "full", it stops
    // at the given count of wide characters, here 4.
    const wchar_t terminated[8] = L"AB12";
    EXPECT_EQ(HidBufferText(terminated, 8), "AB12");
    const wchar_t full[4] = {L'W', L'X', L'Y', L'Z'};  // a string that fills the buffer
    EXPECT_EQ(HidBufferText(full, 4), "WXYZ");
    const wchar_t empty[4] = {};
    EXPECT_EQ(HidBufferText(empty, 4), "");
}

// Passes the full length, embedded nulls included, as the raw buffer and count that
// SplitMultiString takes.
std::vector<std::wstring> Split(const std::wstring& value) {
    return SplitMultiString(value.data(), value.size());
}

TEST(SplitMultiStringTest, ReadsEveryStringUpToTheEmptyOne) {
    using List = std::vector<std::wstring>;
    // Each string ends with a null, and an empty string ends the list: here "A", "BC", then the
    // empty one.
    EXPECT_EQ(Split(std::wstring(L"A\0BC\0\0", 6)), (List{L"A", L"BC"}));
    // Anything after the empty string is ignored.
    EXPECT_EQ(Split(std::wstring(L"A\0\0junk\0\0", 9)), (List{L"A"}));
    // A buffer that ends before the closing empty string still yields the strings read so far.
    EXPECT_EQ(Split(std::wstring(L"A\0BC", 4)), (List{L"A", L"BC"}));  // cut short
    // A lone null, or no characters at all, gives an empty list.
    EXPECT_EQ(Split(std::wstring(L"\0", 1)), List{});
    EXPECT_EQ(Split(std::wstring()), List{});
}

TEST(UsbLocationPathTest, TakesTheFirstPathThroughAUsbHostController) {
    using List = std::vector<std::wstring>;
    // The result is the first path, in the given order, that runs through a USBROOT element. The
    // later PCIROOT(1)#USBROOT(1) is passed over, and paths of ACPI elements alone give an empty
    // string.
    const std::wstring usb = L"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)";
    EXPECT_EQ(UsbLocationPath(List{usb}), "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)");
    EXPECT_EQ(UsbLocationPath(List{L"ACPI(_SB_)#ACPI(PCI0)", usb, L"PCIROOT(1)#USBROOT(1)"}),
              "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)");
    EXPECT_EQ(UsbLocationPath(List{L"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)"}), "");
    EXPECT_EQ(UsbLocationPath(List{}), "");
}

TEST(HubPortLocationTest, KeepsOnlyTheHubPortForm) {
    struct Case {
        const wchar_t* in;
        const char* out;
    };
    // Only a whole text in the Port_#<digits>.Hub_#<digits> form is kept. An empty digit run, a
    // non-digit, extra text before or after, or a driver's free text each give an empty result.
    const Case cases[] = {
        {L"Port_#0002.Hub_#0001", "Port_#0002.Hub_#0001"},
        {L"Port_#0012.Hub_#0003", "Port_#0012.Hub_#0003"},
        {L"", ""},
        {L"USB Composite Device", ""},                 // free text from a driver
        {L"0000.0014.0000.002.000.000.000.000.000", ""},
        {L"Port_#.Hub_#0001", ""},
        {L"Port_#0002.Hub_#", ""},
        {L"Port_#0002", ""},
        {L"Port_#00x2.Hub_#0001", ""},
        {L"Port_#0002.Hub_#0001 (rear)", ""},
        {L" Port_#0002.Hub_#0001", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HubPortLocation(c.in), c.out) << Utf8FromUtf16(c.in);
    }
}

TEST(IsUsbDeviceInstanceTest, TellsTheUsbDeviceFromItsInterfacesAndOtherBuses) {
    struct Case {
        const wchar_t* id;
        bool usbDevice;
    };
    // The enumerator must be exactly USB, in any letter case, so USBSTOR and a bare "USB" fail. An
    // &MI_ in the device part marks one interface of a device and fails. An &MI_ after the second
    // backslash does not count.
    const Case cases[] = {
        {L"USB\\VID_1D79&PID_0102\\5&2B3E&0&2", true},
        {L"usb\\vid_1d79&pid_0102\\SN0042", true},         // IDs are case-insensitive
        {L"USB\\VID_1D79&PID_0102&MI_00\\6&1A2B&0&0000", false},  // an interface of it
        {L"USB\\VID_1D79&PID_0102\\X&MI_00", true},        // &MI_ in the instance part only
        {L"HID\\VID_1D79&PID_0102\\7&1F00&0&0000", false},
        {L"USB\\ROOT_HUB30\\4&1234&0&0", true},             // a hub is a USB device too
        {L"WINEBUS\\VID_845E&PID_0001\\0", false},
        {L"USBSTOR\\DISK&VEN_X\\1", false},
        {L"USB", false},
        {L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsUsbDeviceInstance(c.id), c.usbDevice) << Utf8FromUtf16(c.id);
    }
}

// The device paths of the HID interfaces present now.
std::vector<std::string> PresentHidPaths() {
    // The list holds the interfaces of the HID class that are present now.
    GUID hidClass{};
    ::HidD_GetHidGuid(&hidClass);
    UniqueDevInfoList list(::SetupDiGetClassDevsA(&hidClass, nullptr, nullptr,
                                                  DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    std::vector<std::string> paths;
    SP_DEVICE_INTERFACE_DATA data{};
    data.cbSize = sizeof data;
    // Stops at the first index the enumeration rejects, or at once if the list could not be made.
    for (DWORD i = 0;
         list && ::SetupDiEnumDeviceInterfaces(list.Get(), nullptr, &hidClass, i, &data); ++i) {
        // This first call has no buffer and only reports the size needed.
        DWORD required = 0;
        ::SetupDiGetDeviceInterfaceDetailA(list.Get(), &data, nullptr, 0, &required, nullptr);
        std::vector<std::uint8_t> buffer(required);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        // cbSize is the size of the fixed part of the structure, not of the whole buffer, as
        // SetupDi expects.
        detail->cbSize = sizeof *detail;
        // An interface whose detail cannot be read is left out.
        if (::SetupDiGetDeviceInterfaceDetailA(list.Get(), &data, detail, required, nullptr,
                                               nullptr)) {
            paths.emplace_back(detail->DevicePath);
        }
    }
    return paths;
}

TEST(WinHidIdentitySystemTest, WinesVirtualInterfacesHaveStringsAndNoUsbPort) {
    if (!RunningUnderWine()) GTEST_SKIP() << "these expectations hold for Wine's HID set";
    const std::vector<std::string> paths = PresentHidPaths();
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        // Opened with no read or write access, only to query it. Sharing read and write leaves it
        // usable by others.
        UniqueHandle device(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(device) << path;
        const HidStrings strings = QueryHidStrings(device.Get());
        EXPECT_FALSE(strings.product.empty()) << path;
        // Wine's virtual interfaces have no USB ancestor, so no port is found.
        EXPECT_EQ(QueryUsbPort(path), "") << path;  // Wine's bus is not USB
        // Printed for the log. Only the product string is required; the serial and manufacturer
        // may be empty.
        std::cout << path << ": serial \"" << strings.serialNumber << "\", manufacturer \""
                  << strings.manufacturer << "\", product \"" << strings.product << "\"\n";
    }
}

TEST(WinHidIdentitySystemTest, AnUnknownPathHasNoPort) {
    const std::string absent =
        R"(\\?\hid#vid_0000&pid_0000#0&0&0&0#{4d1e55b2-f16f-11cf-88cb-001111000030})";
    // A well-formed path naming no present device, and an empty path, both give an empty port
    // rather than a failure.
    EXPECT_EQ(QueryUsbPort(absent), "");
    EXPECT_EQ(QueryUsbPort(""), "");
}

}  // namespace
}  // namespace fwu::win
