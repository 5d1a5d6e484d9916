/*
 * Writes output reports to an open hidraw node. Write first polls for POLLOUT until a deadline,
 * then issues one write that is retried only on EINTR. Attributes and caps are fixed at
 * construction and only copied out. Every failure text names the node, and errno values become
 * codes through ErrnoError.
 */
#include "HidrawConnection.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

#include "ErrnoError.h"

namespace fwu {
namespace {

using Clock = std::chrono::steady_clock;

int PollTimeoutMs(Clock::time_point deadline) {
    // Rounds the remaining time up, so 0.4 ms left polls for 1 ms instead of 0 and no timeout is
    // reported early. A deadline that has passed gives 0, and the clamp keeps very long timeouts
    // within poll's int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

}  // namespace

HidrawConnection::HidrawConnection(UniqueFd fileDescriptor, std::string nodePath,
                                   std::optional<HidAttributes> ids,
                                   std::optional<HidCaps> capabilities, HidrawIo& calls)
    : fd(std::move(fileDescriptor)),
      node(std::move(nodePath)),
      attributes(ids),
      caps(capabilities),
      io(calls) {}

bool HidrawConnection::GetAttributes(HidAttributes& out) {
    if (!attributes) return false;
    out = *attributes;
    return true;
}

bool HidrawConnection::GetCaps(HidCaps& out) {
    if (!caps) return false;
    out = *caps;
    return true;
}

WriteResult HidrawConnection::Write(std::span<const std::uint8_t> report,
                                    std::chrono::milliseconds timeout) {
    WriteResult ready = WaitWritable(timeout);
    if (!ready.ok) return ready;
    return WriteOnce(report);
}

WriteResult HidrawConnection::WaitWritable(std::chrono::milliseconds timeout) {
    // One deadline covers the whole wait, so an interruption by a signal does not restart the full
    // timeout.
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        pollfd entry{fd.Get(), POLLOUT, 0};
        const int ready = io.Poll(&entry, 1, PollTimeoutMs(deadline));
        // EINTR falls through to the deadline check and then polls again with the time left.
        if (ready < 0 && errno != EINTR) {
            const SystemError error = ErrnoError(errno);
            return WriteResult::Failed(error.code, "poll on " + node + " failed: " + error.text);
        }
        // The error bits are checked before POLLOUT, so a device that is gone is never reported as
        // writable.
        if (ready > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            return WriteResult::Failed(SystemErrorCode::kGone,
                                       node + " hung up: " + ErrnoError(ENODEV).text +
                                           " (the device was unplugged or reset)");
        }
        if (ready > 0 && (entry.revents & POLLOUT)) return WriteResult::Ok();
        // Nothing yet, or interrupted by a signal: wait on unless the time is up.
        if (ready == 0 || Clock::now() >= deadline) {
            return WriteResult::Failed(SystemErrorCode::kTimeout,
                                       node + " did not accept the report within " +
                                           std::to_string(timeout.count()) + " ms");
        }
    }
}

WriteResult HidrawConnection::WriteOnce(std::span<const std::uint8_t> report) {
    ssize_t written = -1;
    do {
        written = io.Write(fd.Get(), report.data(), report.size());
    } while (written < 0 && errno == EINTR);  // interrupted before anything was sent
    if (written < 0) {
        const SystemError error = ErrnoError(errno);
        std::string text = "write to " + node + " failed: " + error.text;
        if (error.code == SystemErrorCode::kGone) text += " (the device was unplugged or reset)";
        return WriteResult::Failed(error.code, std::move(text));
    }
    // A partial write is reported, not resumed: each write to hidraw is one whole report.
    if (static_cast<std::size_t>(written) != report.size()) {
        return WriteResult::Failed(SystemErrorCode::kOther,
                                   "write to " + node + " took " + std::to_string(written) +
                                       " of " + std::to_string(report.size()) + " bytes");
    }
    return WriteResult::Ok();
}

}  // namespace fwu
