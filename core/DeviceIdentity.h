// What names one device to a person and to a program: its path, IDs and kind, and what
// survives a replug (serial number, USB port). Choosing devices by these (--device,
// --serial, --port).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DeviceKinds.h"
#include "HidTransport.h"

namespace fwu {

struct DeviceIdentity {
    std::string path;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::optional<DeviceKind> kind;  // empty for an interface that is not one of ours
    std::string serialNumber;        // empty when the device has none
    std::string usbPort;             // empty when the system does not tell
    std::string manufacturer;
    std::string product;
    int reportLength = 0;  // output report length, report-ID byte included
};

DeviceIdentity IdentityOf(const InterfaceInfo& info);

// The kind of a listed interface, when it is one of ours.
std::optional<DeviceKind> KindOfInterface(const InterfaceInfo& info);

// "1D79:0102", as the dialog shows IDs.
std::string VidPidText(std::uint16_t vendorId, std::uint16_t productId);

// The interfaces of `present` that are supported devices, in their order.
std::vector<InterfaceInfo> SupportedOnly(std::vector<InterfaceInfo> present);

// Which supported devices a command means. Empty fields match everything; the fields that
// are set must all match.
struct DeviceSelector {
    // A system path, or the last part of one ("hidraw3" for "/dev/hidraw3").
    std::string path;
    std::string serialNumber;  // exactly
    std::string usbPort;       // exactly

    bool Empty() const { return path.empty() && serialNumber.empty() && usbPort.empty(); }
    bool Matches(const InterfaceInfo& info) const;
    // "--serial ABC --port 1-2", as the user wrote it.
    std::string Describe() const;
};

// The interfaces of `interfaces` that `selector` matches, in their order.
std::vector<InterfaceInfo> Select(const std::vector<InterfaceInfo>& interfaces,
                                  const DeviceSelector& selector);

// Text that came from a device or the system (serial number, product string), for a
// terminal or a log line: printable ASCII as it is, every other byte as \xHH.
std::string Printable(const std::string& text);

}  // namespace fwu
