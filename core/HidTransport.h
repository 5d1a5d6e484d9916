// The one seam between the device layer and the operating system's HID services.
//
// A transport lists the HID interfaces present now, in the system's enumeration order, each
// with what identifies it (path, IDs, serial number, USB port, ...), and opens one of them
// by its path. An open connection reads its attributes and capabilities and writes whole
// output reports.
//
// Implementations: the Windows backend (SetupAPI + HID), the Linux backend (sysfs + hidraw)
// and the simulated backend for tests, demos and dry runs. ListInterfaces and Open may be
// called from several threads at once; each connection is used by one thread at a time and
// must not outlive its transport.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SystemError.h"
#include "TraceSink.h"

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
    std::string error;  // why the write failed, for people: the system's text, a timeout, ...
    SystemErrorCode code = SystemErrorCode::kNone;  // what kind of failure; kNone when ok

    static WriteResult Ok() { return {true, {}, SystemErrorCode::kNone}; }
    static WriteResult Failed(SystemErrorCode code, std::string why) {
        return {false, std::move(why), code};
    }
};

// The reports of one download as a connection writes them: the downloader frames each one
// when it is due and keeps the rules between two reports (a stop, the progress), whoever
// writes the run.
class ReportRun {
public:
    virtual ~ReportRun() = default;
    virtual int Count() const = 0;
    // The length of each report, in bytes (byte 0 the report ID).
    virtual std::size_t ReportLength() const = 0;
    // Report `index` (from 0, in send order), framed; empty when the run ends before it.
    virtual std::span<const std::uint8_t> Next(int index) = 0;
    // Report `index` has been written.
    virtual void Written(int index) = 0;
};

struct RunResult {
    int written = 0;       // reports written, from the first
    bool stopped = false;  // the run ended before a report (Next gave none)
    WriteResult failure;   // why a write failed; ok when all were written or it stopped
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

    // Writes the run's reports in order, each as Write does, until one fails or the run ends.
    // This one calls Write for each; a connection whose every write is a round trip into
    // another runtime (the browser's) writes the whole run there.
    virtual RunResult WriteRun(ReportRun& run, std::chrono::milliseconds timeout);
};

// Everything the system tells about one present interface. What a system does not give is
// empty, never made up (a uhid device has no USB port; Linux has no release number).
struct InterfaceInfo {
    std::string path;  // Windows device path, hidraw node, "sim0", ...
    HidAttributes attributes;
    bool attributesKnown = false;
    std::uint16_t outputReportByteLength = 0;
    bool capsKnown = false;  // the capabilities (outputReportByteLength) could be read
    std::string serialNumber;  // the device's serial number string
    std::string usbPort;       // "1-2.3" (Linux), "Port_#0002.Hub_#0001" (Windows)
    std::string manufacturer;
    std::string product;
    bool canOpen = false;
    std::string openError;  // why it cannot be opened, when canOpen is false: the system's words
    SystemErrorCode openErrorCode = SystemErrorCode::kNone;  // and what kind of refusal
};

// How a listing ended.
enum class ListEnd {
    kComplete,  // every present interface is in the list
    kNoList,    // the system could not list the interfaces at all
    kCutShort,  // an interface the system could not describe is missing: the listing
                // stopped there, or left it out; the backend has traced why
};

struct InterfaceList {
    ListEnd end = ListEnd::kComplete;
    std::string error;  // why, when the listing did not complete
    std::vector<InterfaceInfo> interfaces;
};

struct OpenResult {
    std::unique_ptr<HidConnection> connection;  // empty when the open failed
    std::string error;  // the system's reason ("Permission denied", "Access is denied", ...)
    SystemErrorCode errorCode = SystemErrorCode::kNone;  // what kind of refusal, when it failed

    static OpenResult Failed(SystemError why) {
        return {nullptr, std::move(why.text), why.code};
    }
};

class HidTransport {
public:
    virtual ~HidTransport() = default;

    // Every present interface in enumeration order, each with whether it can be opened
    // (canOpen, openError), without keeping any open. How that is found out is the backend's
    // own: Windows opens each interface and closes it again, Linux opens only the nodes of
    // supported devices and asks the permissions of the others, the page has only the device
    // the user chose.
    virtual InterfaceList ListInterfaces() = 0;

    // Opens the interface at `path` (a path from ListInterfaces) for writing.
    virtual OpenResult Open(const std::string& path) = 0;

    // The device layer's trace output (the debugger output on Windows).
    virtual void Trace(std::string_view text) = 0;
};

}  // namespace fwu
