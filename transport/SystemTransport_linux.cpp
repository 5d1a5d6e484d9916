/*
 * Linux backends: the hidraw transport over the real /sys and /dev, and inotify watching of /dev.
 */
#include "SystemTransport.h"

#include <utility>

#include "DevChanges.h"
#include "LinuxHidTransport.h"

namespace fwu {

std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink sink) {
    return std::make_unique<LinuxHidTransport>("/sys", "/dev", std::move(sink));
}

std::unique_ptr<DeviceChanges> MakeSystemDeviceChanges() {
    auto inotify = std::make_unique<InotifyDeviceChanges>("/dev");
    // Falls back to polling when inotify could not watch /dev.
    if (inotify->Watching()) return inotify;
    return std::make_unique<PollingDeviceChanges>();
}

std::string SystemTransportName() { return "Linux hidraw"; }

}  // namespace fwu
