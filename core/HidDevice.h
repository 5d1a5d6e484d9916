// CHidDevice: finds, opens, writes to and closes one HID interface by vendor ID, product ID
// and match index, over a HidTransport. Used by one thread at a time (the download worker);
// the destructor may run on another thread once the worker has ended.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "HidTransport.h"

namespace fwu {

// Opens the interface at `memberIndex` of a fresh enumeration and writes the device layer's
// trace for each way that can fail:
//   kNoList            "Can't find any device\n"
//   kEndOfList         "Request interface data error\n"
//   kDetailSizeFailed  "Request size of symbolic link name error\n"
//   kDetailFailed      "Request symbolic link name error\n"
// kCannotOpen and kOpened are returned without a trace.
InterfaceLookup OpenHidInterface(HidTransport& transport, int memberIndex);

class CHidDevice {
public:
    // Every write waits at most this long for the system to complete it.
    static constexpr std::chrono::milliseconds kDefaultWriteTimeout{5000};

    explicit CHidDevice(HidTransport& transport);
    virtual ~CHidDevice();
    CHidDevice(const CHidDevice&) = delete;
    CHidDevice& operator=(const CHidDevice&) = delete;

    // Opens the `index`-th (0 = first) present interface with these IDs, in enumeration order.
    // Interfaces that cannot be opened are skipped and not counted; every other interface
    // opened on the way is closed again. An interface whose attributes or capabilities cannot
    // be read never matches. A connection still held from before is dropped (and so closed);
    // callers close first.
    bool Open(std::uint16_t vendorId, std::uint16_t productId, int index);
    void Close();
    bool IsOpen() const;

    int GetOutputReportByteLength() const;
    const HidAttributes& GetAttributes() const { return attributes; }
    const std::string& GetPath() const { return path; }

    // One output report of `length` bytes; false when the write fails, is short or times out.
    bool Write(const std::uint8_t* buffer, std::size_t length);
    const std::string& GetWriteError() const { return writeError; }

    void SetWriteTimeout(std::chrono::milliseconds timeout) { writeTimeout = timeout; }

private:
    // Reads the attributes and capabilities of `connection` into the object; on failure both
    // are cleared so that they cannot match.
    bool ReadDescription(HidConnection& connection);

    HidTransport& transport;
    std::unique_ptr<HidConnection> handle;  // empty = no device open
    HidAttributes attributes;               // of the interface examined last
    HidCaps caps;                           // of the interface examined last
    int closed = 1;
    std::string path;
    std::string writeError;
    std::chrono::milliseconds writeTimeout = kDefaultWriteTimeout;
};

}  // namespace fwu
