/*
 * Windows backends: the Windows HID transport, given the trace sink, and device changes found by
 * polling.
 */
#include "SystemTransport.h"

#include "WindowsHidTransport.h"

namespace fwu {

std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink sink) {
    return std::make_unique<win::WindowsHidTransport>(std::move(sink));
}

std::unique_ptr<DeviceChanges> MakeSystemDeviceChanges() {
    return std::make_unique<PollingDeviceChanges>();
}

std::string SystemTransportName() { return "Windows HID"; }

}  // namespace fwu
