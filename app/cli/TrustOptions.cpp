#include "TrustOptions.h"

#include "Messages.h"
#include "RawImageFile.h"
#include "SignatureMessages.h"
#include "SystemTrustedKeys.h"

namespace fwu::cli {

bool MakeTrustPolicy(const FileOptions& options, TrustPolicy& policy) {
    std::vector<std::filesystem::path> keys;
    for (const std::string& key : options.trustedKeys) keys.push_back(PathFromUtf8(key));
    std::vector<std::string> warnings;
    const std::string problem =
        BuildTrustPolicy(TrustedKeysFolder(), keys, options.requireSignature, policy, warnings);
    policy.keysFolder += " (or give --trusted-key FILE)";
    for (const std::string& warning : warnings) {
        PrintError("warning: {}; signatures are required all the same", warning);
    }
    if (problem.empty()) return true;
    PrintError("--trusted-key {}", problem);
    return false;
}

}  // namespace fwu::cli
