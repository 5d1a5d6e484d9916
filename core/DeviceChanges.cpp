/*
 * Reports a possible change on a fixed schedule: a wait that reaches the next scheduled moment
 * sleeps until then and returns true, and a shorter one sleeps out its limit and returns false.
 */
#include "DeviceChanges.h"

#include <algorithm>
#include <thread>

namespace fwu {

PollingDeviceChanges::PollingDeviceChanges(std::chrono::milliseconds every)
    : period(every), next(std::chrono::steady_clock::now()) {}

bool PollingDeviceChanges::WaitForChange(std::chrono::milliseconds atMost) {
    const auto now = std::chrono::steady_clock::now();
    if (next > now + atMost) {
        std::this_thread::sleep_for(atMost);
        return false;
    }
    std::this_thread::sleep_until(next);
    next = std::max(next + period, std::chrono::steady_clock::now());
    return true;
}

}  // namespace fwu
