/*
 * Builds with no HID backend: no transport at all, and device changes found only by polling.
 */
#include "SystemTransport.h"

namespace fwu {

std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink) { return nullptr; }

std::unique_ptr<DeviceChanges> MakeSystemDeviceChanges() {
    return std::make_unique<PollingDeviceChanges>();
}

std::string SystemTransportName() { return "none"; }

}  // namespace fwu
