// The outcome of flashing one device, as flash prints it and --json reports it.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "DeviceKinds.h"

namespace fwu::cli {

enum class Outcome { kSucceeded, kFailed, kCannotOpen, kInterrupted };

struct DeviceResult {
    std::string path;
    std::optional<DeviceKind> kind;
    std::string vidPid;
    int reportLength = 0;
    Outcome outcome = Outcome::kFailed;
    std::string reason;  // empty after a success
    int reportsSent = 0;
    int reportCount = 0;
    std::chrono::milliseconds duration{0};
};

// "ok", "error", "cannot_open", "interrupted"
std::string_view OutcomeName(Outcome outcome);

}  // namespace fwu::cli
