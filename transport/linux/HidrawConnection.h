// One open hidraw node. Attributes and capabilities come from sysfs, read when the node was
// opened; writes go straight to the node. Used by one thread at a time; closes the node when
// destroyed.
#pragma once

#include <optional>
#include <string>

#include "HidTransport.h"
#include "HidrawIo.h"

namespace fwu {

class HidrawConnection final : public HidConnection {
public:
    // `io` must outlive the connection. Missing attributes or caps make the matching
    // getter fail, so the interface never matches a device kind.
    HidrawConnection(UniqueFd fd, std::string node, std::optional<HidAttributes> attributes,
                     std::optional<HidCaps> caps, HidrawIo& io);

    bool GetAttributes(HidAttributes& out) override;
    bool GetCaps(HidCaps& out) override;

    // Waits for the node to be writable (at most `timeout`), then writes the report in one
    // write(): hidraw takes byte 0 as the report ID. A timeout, POLLERR/POLLHUP (the device
    // is gone), a failed or a short write is a failure whose text names the node.
    //
    // hidraw reports every live node as writable, so the wait mostly catches a device that
    // is gone. The write itself blocks in the kernel until the device takes the report; for
    // USB the HID driver ends it after its own 5 s with ETIMEDOUT, and no signal cuts it
    // short, so a stalled device can hold a write that long whatever `timeout` says.
    WriteResult Write(std::span<const std::uint8_t> report,
                      std::chrono::milliseconds timeout) override;

private:
    WriteResult WaitWritable(std::chrono::milliseconds timeout);
    WriteResult WriteOnce(std::span<const std::uint8_t> report);

    UniqueFd fd;
    std::string node;
    std::optional<HidAttributes> attributes;
    std::optional<HidCaps> caps;
    HidrawIo& io;
};

}  // namespace fwu
