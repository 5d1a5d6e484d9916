// CHidDevice: finds, opens, writes a download's reports to and closes one HID interface by vendor ID, product ID
// and match index, over a HidTransport. Used by one thread at a time (the download worker);
// the destructor may run on another thread once the worker has ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "HidTransport.h"

namespace fwu {

class CHidDevice {
public:
    // Every write waits at most this long for the system to complete it.
    static constexpr std::chrono::milliseconds kDefaultWriteTimeout{5000};

    explicit CHidDevice(HidTransport& transport);
    virtual ~CHidDevice() = default;
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Opens the `index`-th (0 = first) present interface with these IDs, in enumeration order.
    // Every interface of the list is opened once until the match; those that cannot be opened
    // are skipped and not counted, every other one is closed again. An interface whose
    // attributes or capabilities cannot be read never matches. A connection still held from
    // before is dropped (and so closed); callers close first. Traces:
    //   "Can't find any device\n"        the interfaces could not be listed
    //   "Request interface data error\n" the end of the list was reached without a match
    bool Open(std::uint16_t vendorId, std::uint16_t productId, int index);
    // Opens the present interface at `path`, whatever its IDs; false when it is not present
    // or cannot be opened (GetOpenError() says why).
    bool OpenPath(const std::string& path);
    // Opens `info`, an interface of a listing just made, without listing again; false when it
    // cannot be opened, its attributes or capabilities cannot be read, or its IDs are no
    // longer those listed (GetOpenError() says why).
    bool OpenInterface(const InterfaceInfo& info);
    HidTransport& Transport() const { return transport; }
    void Close();
    bool IsOpen() const;

    int GetOutputReportByteLength() const;
    const HidAttributes& GetAttributes() const { return attributes; }
    // What the list said of the open interface (path, serial number, USB port, ...).
    const InterfaceInfo& GetInterface() const { return opened; }
    const std::string& GetPath() const { return opened.path; }

    // Interfaces with the IDs asked for that the last Open or OpenPath found present but
    // could not open, with the system's reason in openError.
    const std::vector<InterfaceInfo>& GetUnopenable() const { return unopenable; }
    const std::string& GetOpenError() const { return openError; }
    // What kind of refusal GetOpenError() is; kNone when the interface was not present.
    SystemErrorCode GetOpenErrorCode() const { return openErrorCode; }
    // Whether the last OpenPath found its path among the present interfaces.
    bool WasPathPresent() const { return pathPresent; }

    // The reports of one download, in order (see HidConnection::WriteRun), each waited for at
    // most the write timeout; a failed write's reason is then GetWriteError() (and
    // RunResult::failure, with its code).
    RunResult WriteRun(ReportRun& run);
    const std::string& GetWriteError() const { return writeError; }

    void SetWriteTimeout(std::chrono::milliseconds timeout) { writeTimeout = timeout; }

private:
    // Reads the attributes and capabilities of `connection` into the object; on failure both
    // are cleared so that they cannot match.
    bool ReadDescription(HidConnection& connection);
    // Opens `info`; an interface that cannot be opened is remembered when its listed IDs are
    // `vendorId`/`productId`.
    std::unique_ptr<HidConnection> OpenListed(const InterfaceInfo& info,
                                              std::uint16_t vendorId, std::uint16_t productId);
    void Keep(std::unique_ptr<HidConnection> connection, InterfaceInfo info);

    HidTransport& transport;
    std::unique_ptr<HidConnection> handle;  // empty = no device open
    HidAttributes attributes;               // of the interface examined last
    HidCaps caps;                           // of the interface examined last
    InterfaceInfo opened;
    std::vector<InterfaceInfo> unopenable;
    std::string openError;
    SystemErrorCode openErrorCode = SystemErrorCode::kNone;
    bool pathPresent = false;
    std::string writeError;
    std::chrono::milliseconds writeTimeout = kDefaultWriteTimeout;
};

}  // namespace fwu
