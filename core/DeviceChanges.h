// Tells a program that watches for devices when the present HID interfaces may have changed,
// so that it lists them again then instead of in a busy loop. One implementation per system
// where the system sends notifications (Linux: inotify on /dev); elsewhere, and for
// simulated devices, PollingDeviceChanges.
#pragma once

#include <chrono>
#include <memory>

namespace fwu {

class DeviceChanges {
public:
    virtual ~DeviceChanges() = default;

    // Returns once the interfaces may have changed (true), or after `atMost` at the latest
    // (false: nothing has changed). Used by one thread at a time.
    virtual bool WaitForChange(std::chrono::milliseconds atMost) = 0;
};

// No notifications: something may have changed once every `period`, so the caller lists
// again at that rate (250 ms: at most 4 times a second).
class PollingDeviceChanges : public DeviceChanges {
public:
    explicit PollingDeviceChanges(std::chrono::milliseconds every = std::chrono::milliseconds(250));
    bool WaitForChange(std::chrono::milliseconds atMost) override;

private:
    std::chrono::milliseconds period;
    std::chrono::steady_clock::time_point next;
};

}  // namespace fwu
