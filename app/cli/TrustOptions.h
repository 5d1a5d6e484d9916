// The trust policy as the command line gives it: the system's trusted-keys folder, then
// every --trusted-key, and --require-signature.
#pragma once

#include "ImageFile.h"
#include "TrustPolicy.h"

namespace fwu::cli {

// Fills `policy`; prints each source that makes signatures required as a warning. False (after
// saying why) when a --trusted-key file is no key.
bool MakeTrustPolicy(const FileOptions& options, TrustPolicy& policy);

}  // namespace fwu::cli
