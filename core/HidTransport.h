// The one seam between the device layer and the operating system's HID services.
//
// Its shape follows what the device layer expects of the system: interfaces are visited by
// enumeration index over a freshly built list of present interfaces; an index either ends the
// list, names an interface that cannot be opened, or gives an open connection. An open
// connection reads its attributes and capabilities and writes whole output reports.
//
// Implementations: the Windows backend (SetupAPI + HID), the Linux backend (sysfs + hidraw)
// and the simulated backend for tests and dry runs. A transport is used by one thread at a
// time; a connection may outlive nothing of its transport (destroy connections first).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fwu {

struct HidAttributes {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t versionNumber = 0;
};

struct HidCaps {
    // Length of the longest output report in bytes, including the report-ID byte.
    std::uint16_t outputReportByteLength = 0;
};

struct WriteResult {
    bool ok = false;
    std::string error;  // why the write failed: OS error text, "timed out after 5000 ms", ...

    static WriteResult Ok() { return {true, {}}; }
    static WriteResult Failed(std::string why) { return {false, std::move(why)}; }
};

// One open HID interface. The destructor closes it.
class HidConnection {
public:
    virtual ~HidConnection() = default;

    virtual bool GetAttributes(HidAttributes& out) = 0;
    virtual bool GetCaps(HidCaps& out) = 0;

    // Writes exactly report.size() bytes as one output report (byte 0 = report ID). Fails when
    // the system fails it, writes fewer bytes, or does not complete it within `timeout`.
    virtual WriteResult Write(std::span<const std::uint8_t> report,
                              std::chrono::milliseconds timeout) = 0;
};

enum class InterfaceStatus {
    kNoList,            // the list of present interfaces could not be built
    kEndOfList,         // no interface at this index (or enumeration failed there)
    kDetailSizeFailed,  // the interface's path could not be sized
    kDetailFailed,      // the interface's path could not be read
    kCannotOpen,        // the interface exists but could not be opened
    kOpened,
};

struct InterfaceLookup {
    InterfaceStatus status = InterfaceStatus::kEndOfList;
    std::string path;   // device path or node, when known
    std::string error;  // kCannotOpen: the system's reason ("Permission denied", ...)
    std::unique_ptr<HidConnection> connection;  // set only for kOpened
};

// Everything known about one present interface, for listing devices to a person.
struct InterfaceInfo {
    std::string path;
    HidAttributes attributes;
    bool attributesKnown = false;
    std::uint16_t outputReportByteLength = 0;
    bool canOpen = false;
    std::string openError;  // why it cannot be opened, when canOpen is false
};

class HidTransport {
public:
    virtual ~HidTransport() = default;

    // Builds a fresh list of present HID interfaces and opens the one at `memberIndex`.
    virtual InterfaceLookup OpenInterface(int memberIndex) = 0;

    // Every present interface in enumeration order, without keeping any open.
    virtual std::vector<InterfaceInfo> ListInterfaces() = 0;

    // The device layer's trace output (the debugger output on Windows).
    virtual void Trace(std::string_view text) = 0;
};

}  // namespace fwu
