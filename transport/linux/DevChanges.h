// Device changes on Linux: inotify on the /dev folder, where the kernel (devtmpfs) and udev
// create and remove the hidraw nodes and where udev changes their permissions (IN_ATTRIB),
// so a wait ends as soon as a node comes, goes or becomes openable.
#pragma once

#include <filesystem>

#include "DeviceChanges.h"
#include "HidrawIo.h"

namespace fwu {

class InotifyDeviceChanges : public DeviceChanges {
public:
    // Watches `devRoot`; when inotify cannot watch it, every wait lasts its full time.
    explicit InotifyDeviceChanges(const std::filesystem::path& devRoot);
    bool Watching() const { return watching; }
    bool WaitForChange(std::chrono::milliseconds atMost) override;

private:
    UniqueFd inotify;
    bool watching = false;
};

}  // namespace fwu
