/*
 * Builds the trust policy from the system's trusted-key sources, each --trusted-key path and
 * --require-signature, printing the assembler's warnings and failing when a key file is unusable.
 */
#include "TrustOptions.h"

#include "Messages.h"
#include "RawImageFile.h"
#include "SystemTrustedKeys.h"
#include "TrustSources.h"

namespace fwu::cli {

bool MakeTrustPolicy(const FileOptions& options, TrustPolicy& policy) {
    TrustSources sources = SystemTrustSources();
    for (const std::string& key : options.trustedKeys) sources.keyFiles.push_back(PathFromUtf8(key));
    sources.require = options.requireSignature;
    TrustSetup setup = AssembleTrustPolicy(sources);
    // The warnings are printed before the key-file check, so they appear even when the function
    // fails.
    for (const std::string& warning : setup.warnings) {
        PrintError("warning: {}", TrustWarningText(warning));
    }
    if (!setup.keyFileProblem.empty()) {
        PrintError("--trusted-key {}", setup.keyFileProblem);
        return false;
    }
    policy = std::move(setup.policy);
    // The keys folder gets a hint naming --trusted-key appended.
    policy.keysFolder += " (or give --trusted-key FILE)";
    return true;
}

}  // namespace fwu::cli
