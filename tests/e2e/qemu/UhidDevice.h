// A HID device made from user space through /dev/uhid: the kernel's HID core, hid-generic
// and hidraw treat it as a device plugged into USB. Closing it (or ending the process)
// unplugs it. One thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct uhid_event;

namespace fwu::e2e {

struct UhidSpec {
    std::string name;          // the kernel shows it as HID_NAME; the scripts find nodes by it
    std::string serialNumber;  // uhid's unique ID, which the kernel shows as HID_UNIQ
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::vector<std::uint8_t> reportDescriptor;
};

class UhidDevice {
public:
    using OutputHandler = std::function<void(std::span<const std::uint8_t>)>;

    // Creates the device; throws std::runtime_error (with the system's reason) when it can't.
    explicit UhidDevice(const UhidSpec& setup);
    ~UhidDevice();
    UhidDevice(const UhidDevice&) = delete;
    UhidDevice& operator=(const UhidDevice&) = delete;

    // Waits at most `timeout` for one event and handles it: output reports (the bytes
    // written to the hidraw node, byte 0 included) go to `onOutput`; requests for reports
    // are refused at once so the kernel never waits for us. False when the wait ended
    // without an event (timeout or signal); throws when /dev/uhid fails.
    bool ServeOne(std::chrono::milliseconds timeout, const OutputHandler& onOutput);

    bool Started() const { return started; }

private:
    void Send(const void* event, std::size_t size);
    void Refuse(const uhid_event& request);

    int fd = -1;
    bool started = false;
};

}  // namespace fwu::e2e
