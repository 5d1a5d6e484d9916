// Exit statuses of firmware-update; scripts rely on them, so they never change. Their one
// home is the core's ExitStatus (Outcomes.h), which also decides what several outcomes give.
#pragma once

#include "Outcomes.h"

namespace fwu::cli {

enum ExitCode : int {
    kExitOk = static_cast<int>(ExitStatus::kOk),
    kExitDownloadFailed = static_cast<int>(ExitStatus::kDownloadFailed),
    kExitUsage = static_cast<int>(ExitStatus::kUsage),
    kExitFileError = static_cast<int>(ExitStatus::kFileError),
    kExitNoDevice = static_cast<int>(ExitStatus::kNoDevice),
    kExitUntrusted = static_cast<int>(ExitStatus::kRefused),
    kExitInterrupted = static_cast<int>(ExitStatus::kInterrupted),
};

inline int ExitCodeOf(OverallResult result) { return static_cast<int>(ExitStatusOf(result)); }

}  // namespace fwu::cli
