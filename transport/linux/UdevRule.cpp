/*
 * Gives the rules folder the build installs into, and looks for the installed rule in udev's
 * folders.
 */
#include "UdevRule.h"

#include <filesystem>
#include <system_error>

#ifndef FWU_UDEV_RULES_DIR
#define FWU_UDEV_RULES_DIR "/usr/lib/udev/rules.d"
#endif

namespace fwu {

std::string UdevRulesInstallDir() { return FWU_UDEV_RULES_DIR; }

std::string InstalledUdevRule() {
    // Tried in order with /etc first, and the first hit wins; a failing check counts as absent.
    for (const char* dir :
         {"/etc/udev/rules.d", "/usr/lib/udev/rules.d", "/lib/udev/rules.d", FWU_UDEV_RULES_DIR}) {
        const std::filesystem::path rule = std::filesystem::path(dir) / kUdevRuleName;
        std::error_code error;
        if (std::filesystem::exists(rule, error)) return rule.string();
    }
    return {};
}

}  // namespace fwu
