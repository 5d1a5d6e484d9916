/*
 * Pairs the system's keys folder with this system's trust check.
 */
#include "SystemTrustedKeys.h"

namespace fwu {

TrustSources SystemTrustSources() {
    TrustSources sources;
    sources.systemFolder = TrustedKeysFolder();
    sources.checkPath = KeyPathDistrust;
    return sources;
}

}  // namespace fwu
