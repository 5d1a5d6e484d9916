// The udev rule that lets the logged-in user open the supported devices' hidraw nodes
// (packaging/linux/70-firmware-update.rules): its name, where `cmake --install` puts it, and
// where it is installed now.
#pragma once

#include <string>
#include <string_view>

namespace fwu {

inline constexpr std::string_view kUdevRuleName = "70-firmware-update.rules";

// The folder `cmake --install` puts the rule into (FWU_UDEV_RULES_DIR of the build).
std::string UdevRulesInstallDir();

// The path of the installed rule in one of udev's folders; empty when it is nowhere.
std::string InstalledUdevRule();

}  // namespace fwu
