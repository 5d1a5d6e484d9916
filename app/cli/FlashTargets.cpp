/*
 * Finds the device that flash should act on. WaitForDevice polls the source until an openable
 * supported interface appears, limited to one matching a node name when one is given. ResolveNode
 * turns a node given by the user into the exact path of a supported interface and prints the
 * reason when there is none. Waiting sleeps in 25 ms slices so Ctrl-C ends it quickly, and
 * MatchesNode is the rule both use to compare a path with a node.
 */
#include "FlashTargets.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "Messages.h"
#include "Platform.h"

namespace fwu::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kWaitPoll{250};
// Ctrl-C is looked at this often while waiting, so the wait ends at once.
constexpr std::chrono::milliseconds kInterruptSlice{25};

bool ReadyDevicePresent(DeviceSource& source, const std::string& node) {
    const std::vector<InterfaceInfo> supported = source.SupportedInterfaces();
    return std::any_of(supported.begin(), supported.end(), [&](const InterfaceInfo& info) {
        // An empty node accepts any supported interface; one that is present but cannot be opened
        // never counts as ready.
        return info.canOpen && (node.empty() || MatchesNode(info.path, node));
    });
}

// Sleeps until `until`, waking early for Ctrl-C; false when interrupted.
bool SleepUntil(Clock::time_point until) {
    while (Clock::now() < until) {
        if (InterruptRequested()) return false;
        // The last slice is cut to the time left so the sleep does not run past until.
        std::this_thread::sleep_for(
            std::min<Clock::duration>(kInterruptSlice, until - Clock::now()));
    }
    // Checked once more so a Ctrl-C during the final slice is still reported as an interruption.
    return !InterruptRequested();
}

}  // namespace

bool MatchesNode(const std::string& path, const std::string& node) {
    if (path == node) return true;
    // A node that contains a separator must equal the whole path. For example, "hidraw3" matches
    // "/dev/hidraw3", but "dev/hidraw3" does not.
    if (node.find_first_of("/\\") != std::string::npos) return false;
    const std::size_t slash = path.find_last_of("/\\");
    return slash != std::string::npos && path.compare(slash + 1, std::string::npos, node) == 0;
}

WaitResult WaitForDevice(DeviceSource& source, const std::string& node, double seconds) {
    const bool forever = seconds < 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(forever ? 0.0 : seconds));
    for (;;) {
        if (ReadyDevicePresent(source, node)) return WaitResult::kReady;
        const Clock::time_point next = Clock::now() + kWaitPoll;
        // When the next poll would pass the deadline, it sleeps only up to the deadline and checks
        // one final time. For example, seconds=0.3 gives checks at 0, 250 and 300 ms.
        if (!forever && next > deadline) {
            if (!SleepUntil(deadline)) return WaitResult::kInterrupted;
            return ReadyDevicePresent(source, node) ? WaitResult::kReady : WaitResult::kTimedOut;
        }
        if (!SleepUntil(next)) return WaitResult::kInterrupted;
    }
}

std::optional<std::string> ResolveNode(DeviceSource& source, const std::string& node) {
    // Uses the full interface list rather than only supported ones, so an unsupported device at
    // node is named in the error instead of being reported as absent.
    const std::vector<InterfaceInfo> present = source.Transport().ListInterfaces();
    // The first match wins, so a bare name shared by paths in different directories resolves to
    // the first one listed.
    const auto found = std::find_if(present.begin(), present.end(), [&](const InterfaceInfo& info) {
        return MatchesNode(info.path, node);
    });
    if (found == present.end()) {
        PrintError(
            "no HID interface at {} (`firmware-update list` shows the supported devices "
            "attached)",
            node);
        return std::nullopt;
    }
    if (!KindOfInterface(*found)) {
        PrintError(
            "{} is {}, which is not a supported device (`firmware-update list` shows the "
            "supported devices attached)",
            found->path, VidPid(*found));
        return std::nullopt;
    }
    return found->path;
}

}  // namespace fwu::cli
