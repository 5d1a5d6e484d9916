// Which devices flash works on: waiting for one to appear (--wait) and naming one (--device).
#pragma once

#include <optional>
#include <string>

#include "DeviceSource.h"

namespace fwu::cli {

// A device named on the command line: its whole path, or (for a bare name such as
// "hidraw3") the last part of the path.
bool MatchesNode(const std::string& path, const std::string& node);

enum class WaitResult { kReady, kTimedOut, kInterrupted };

// Polls every 250 ms until a supported device (the one at `node`, when given) is present and
// can be opened. `seconds` < 0 waits forever. Ctrl-C ends the wait (an InterruptGuard must
// be alive).
WaitResult WaitForDevice(DeviceSource& source, const std::string& node, double seconds);

// The exact path of the supported interface at `node`; nothing, after telling the user
// why, when there is none or it is not a supported device.
std::optional<std::string> ResolveNode(DeviceSource& source, const std::string& node);

}  // namespace fwu::cli
