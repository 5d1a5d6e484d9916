#include "SystemTrustedKeys.h"

namespace fwu {

std::filesystem::path TrustedKeysFolder() {
    return std::filesystem::path(FWU_SYSCONFDIR) / "firmware-update" / "trusted-keys";
}

}  // namespace fwu
