/*
 * Reads what identifies a HID interface beyond its IDs. QueryHidStrings asks the device for its
 * serial, manufacturer and product strings and converts their UTF-16 to UTF-8. QueryUsbPort opens
 * the interface path in a one-interface device-info list to get its device node, then follows
 * parents to the first USB device that is not one interface of a composite device. From that node
 * it takes the location path containing USBROOT(, or else its Port_#...Hub_#... location
 * information. The exported conversion and parsing helpers take plain values and touch no device.
 */
#include "WinHidIdentity.h"

// initguid.h first: this file defines the property key it reads.
#include <initguid.h>

#include <cfgmgr32.h>
#include <devpkey.h>

#include <cstdint>
#include <memory>

#include "WinHandles.h"

namespace fwu::win {

// Utf8FromUtf16 and HidBufferText treat each wchar_t as one UTF-16 unit.
static_assert(sizeof(wchar_t) == 2, "Windows strings are UTF-16");

namespace {

// USB string descriptors hold at most 126 characters; the HID calls take at most 4093 bytes.
constexpr std::size_t kHidStringCapacity = 256;
// Far more than any real chain (HID collection, USB interface, USB device).
constexpr int kMaxAncestors = 8;

// Encodes one code point, at most U+10FFFF as its callers pass it, in one to four bytes: 0xE9
// gives C3 A9.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool StartsWith(std::wstring_view text, std::wstring_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsDigits(std::wstring_view text) {
    if (text.empty()) return false;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9') return false;
    }
    return true;
}

using HidStringCall = decltype(&::HidD_GetSerialNumberString);

std::string QueryHidString(HANDLE device, HidStringCall call) {
    wchar_t buffer[kHidStringCapacity] = {};
    // The HID string calls take the buffer length in bytes, so sizeof buffer (512) is passed; a
    // failed call yields an empty string.
    if (!call(device, buffer, sizeof buffer)) return {};
    // The length is bounded by the capacity because a string that fills the whole buffer has no
    // terminator.
    return HidBufferText(buffer, kHidStringCapacity);
}

// The device node behind an interface path, through a device-info list of that one interface.
bool InterfaceDevNode(const std::string& devicePath, DEVINST& node) {
    // An empty list into which only this one path is opened, so the detail call below returns that
    // interface's device node.
    UniqueDevInfoList list(::SetupDiCreateDeviceInfoList(nullptr, nullptr));
    if (!list) return false;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof interfaceData;
    if (!::SetupDiOpenDeviceInterfaceA(list.Get(), devicePath.c_str(), 0, &interfaceData)) {
        return false;
    }
    // The first call only asks for the size and is expected to fail; a size below the fixed header
    // means the path could not be sized.
    DWORD required = 0;
    ::SetupDiGetDeviceInterfaceDetailA(list.Get(), &interfaceData, nullptr, 0, &required,
                                       nullptr);
    using Detail = SP_DEVICE_INTERFACE_DETAIL_DATA_A;
    if (required < sizeof(Detail)) return false;
    std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[required]);
    auto* detail = reinterpret_cast<Detail*>(buffer.get());
    // cbSize must be the fixed header size, not the whole buffer, for the detail call to accept
    // it.
    detail->cbSize = sizeof(Detail);
    SP_DEVINFO_DATA deviceData{};
    deviceData.cbSize = sizeof deviceData;
    if (!::SetupDiGetDeviceInterfaceDetailA(list.Get(), &interfaceData, detail, required,
                                            nullptr, &deviceData)) {
        return false;
    }
    node = deviceData.DevInst;
    return true;
}

std::wstring InstanceId(DEVINST node) {
    wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
    // On failure the empty id fails IsUsbDeviceInstance, so UsbDeviceNode moves on to the parent.
    if (::CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
    return id;
}

// The first ancestor of `node` (itself included) that is a USB device.
bool UsbDeviceNode(DEVINST node, DEVINST& usbDevice) {
    // kMaxAncestors bounds the walk. A chain from the HID collection through a USB interface (an
    // &MI_ instance) to the USB device stops at the device.
    for (int depth = 0; depth < kMaxAncestors; ++depth) {
        if (IsUsbDeviceInstance(InstanceId(node))) {
            usbDevice = node;
            return true;
        }
        DEVINST parent = 0;
        if (::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) return false;
        node = parent;
    }
    return false;
}

std::vector<std::wstring> LocationPaths(DEVINST node) {
    DEVPROPTYPE type = 0;
    ULONG size = 0;
    ::CM_Get_DevNode_PropertyW(node, &DEVPKEY_Device_LocationPaths, &type, nullptr, &size, 0);
    if (size == 0) return {};
    // Rounds an odd byte count up: 9 bytes give 5 wchar_t.
    std::vector<wchar_t> value((size + 1) / sizeof(wchar_t));
    if (::CM_Get_DevNode_PropertyW(node, &DEVPKEY_Device_LocationPaths, &type,
                                   reinterpret_cast<PBYTE>(value.data()), &size,
                                   0) != CR_SUCCESS ||
        type != DEVPROP_TYPE_STRING_LIST) {
        return {};
    }
    // size now holds the bytes written, so this is the count in UTF-16 units, terminators
    // included.
    return SplitMultiString(value.data(), size / sizeof(wchar_t));
}

std::wstring LocationInformation(DEVINST node) {
    wchar_t value[256] = {};
    ULONG type = 0;
    ULONG size = sizeof value - sizeof(wchar_t);  // room for a terminator the value may lack
    if (::CM_Get_DevNode_Registry_PropertyW(node, CM_DRP_LOCATION_INFORMATION, &type, value,
                                            &size, 0) != CR_SUCCESS ||
        type != REG_SZ) {
        return {};
    }
    return value;
}

}  // namespace

HidStrings QueryHidStrings(HANDLE device) {
    return {QueryHidString(device, ::HidD_GetSerialNumberString),
            QueryHidString(device, ::HidD_GetManufacturerString),
            QueryHidString(device, ::HidD_GetProductString)};
}

std::string QueryUsbPort(const std::string& devicePath) {
    DEVINST node = 0;
    DEVINST usbDevice = 0;
    if (!InterfaceDevNode(devicePath, node) || !UsbDeviceNode(node, usbDevice)) return {};
    // A location path through a root hub is preferred and the hub-and-port text is the fallback;
    // if both are empty, the port is empty.
    std::string port = UsbLocationPath(LocationPaths(usbDevice));
    if (port.empty()) port = HubPortLocation(LocationInformation(usbDevice));
    return port;
}

std::string Utf8FromUtf16(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Cast through uint16_t so that every unit is read as a value from 0 to 0xFFFF.
        const std::uint32_t unit = static_cast<std::uint16_t>(text[i]);
        if (IsHighSurrogate(unit) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<std::uint16_t>(text[i + 1]))) {
            const std::uint32_t low = static_cast<std::uint16_t>(text[++i]);
            // A valid pair combines into one code point: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600.
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            // An unpaired surrogate becomes U+FFFD instead of invalid UTF-8.
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::string HidBufferText(const wchar_t* buffer, std::size_t capacity) {
    std::size_t length = 0;
    while (length < capacity && buffer[length] != L'\0') ++length;
    return Utf8FromUtf16({buffer, length});
}

std::vector<std::wstring> SplitMultiString(const wchar_t* value, std::size_t count) {
    std::vector<std::wstring> strings;
    std::size_t start = 0;
    // count is in UTF-16 units, and the last string is still taken when the value ends without a
    // terminator. L"A\0B\0\0" with count 5 gives A and B, stopping at the empty string.
    for (std::size_t i = 0; i <= count; ++i) {
        if (i == count || value[i] == L'\0') {
            if (i > start) strings.emplace_back(value + start, i - start);
            if (i < count && i == start) break;  // the empty string that ends the list
            start = i + 1;
        }
    }
    return strings;
}

std::string UsbLocationPath(const std::vector<std::wstring>& locationPaths) {
    for (const std::wstring& path : locationPaths) {
        if (path.find(L"USBROOT(") != std::wstring::npos) return Utf8FromUtf16(path);
    }
    return {};
}

// Only text of the form Port_#digits.Hub_#digits is returned, unchanged: Port_#0002.Hub_#0003
// passes, while Port_#2 or Port_#x.Hub_#3 gives an empty string.
std::string HubPortLocation(std::wstring_view location) {
    constexpr std::wstring_view kPort = L"Port_#";
    constexpr std::wstring_view kHub = L".Hub_#";
    const std::size_t hub = location.find(kHub);
    if (!StartsWith(location, kPort) || hub == std::wstring_view::npos) return {};
    const std::wstring_view portNumber = location.substr(kPort.size(), hub - kPort.size());
    const std::wstring_view hubNumber = location.substr(hub + kHub.size());
    if (!IsDigits(portNumber) || !IsDigits(hubNumber)) return {};
    return Utf8FromUtf16(location);
}

bool IsUsbDeviceInstance(std::wstring_view instanceId) {
    std::wstring upper(instanceId);
    for (wchar_t& c : upper) {
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    }
    const std::wstring_view hardwarePart = std::wstring_view(upper).substr(0, upper.find(L'\\', 4));
    return StartsWith(upper, L"USB\\") && hardwarePart.find(L"&MI_") == std::wstring_view::npos;
}

}  // namespace fwu::win
