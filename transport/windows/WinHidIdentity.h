// What names the unit behind a HID interface beyond its IDs: the strings the device reports
// (serial number, manufacturer, product) and the USB port it sits in. Nothing here is made
// up: whatever the device or the system does not give is an empty string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "WinHidApi.h"

namespace fwu::win {

struct HidStrings {
    std::string serialNumber;
    std::string manufacturer;
    std::string product;
};

// HidD_GetSerialNumberString, HidD_GetManufacturerString and HidD_GetProductString on an open
// handle (a query-only handle is enough), in UTF-8. A call that fails leaves its string empty.
HidStrings QueryHidStrings(HANDLE device);

// The USB port of the device whose HID interface has `devicePath`: the configuration
// manager's location path of the USB device (the interface's first ancestor that is a USB
// device, not one of its interfaces), e.g. "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)",
// which stays the same across replugs and reboots; when the system has no location path,
// its location information in the form "Port_#0002.Hub_#0001". Empty for an interface that
// has no USB ancestor (Bluetooth, virtual devices, Wine's hidraw bus).
std::string QueryUsbPort(const std::string& devicePath);

// --- The parsing, apart from the system calls ---------------------------------------------

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::wstring_view text);

// A string a HID call wrote into a buffer of `capacity` UTF-16 units: up to its terminating
// NUL, or the whole buffer when the device's string filled it.
std::string HidBufferText(const wchar_t* buffer, std::size_t capacity);

// The strings of a REG_MULTI_SZ / DEVPROP_TYPE_STRING_LIST value of `count` UTF-16 units
// (the value's size, terminators included); a value cut short still gives its last string.
std::vector<std::wstring> SplitMultiString(const wchar_t* value, std::size_t count);

// The first of a device's location paths that runs through a USB host controller
// ("...#USBROOT(0)#USB(2)..."); empty when none does.
std::string UsbLocationPath(const std::vector<std::wstring>& locationPaths);

// The location information when it has the hub-port form "Port_#0002.Hub_#0001", as it is;
// empty for anything else (drivers put free text there).
std::string HubPortLocation(std::wstring_view locationInformation);

// Whether a configuration manager device instance ID names a USB device itself
// ("USB\VID_1D79&PID_0102\5&2B3E&0&2"), not one of its interfaces ("...&MI_00\...").
bool IsUsbDeviceInstance(std::wstring_view instanceId);

}  // namespace fwu::win
