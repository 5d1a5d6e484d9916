/*
 * Waits on inotify for hidraw nodes being created, deleted, moved in or changing attributes in
 * /dev. The constructor opens a non-blocking inotify descriptor and adds one watch. WaitForChange
 * polls that descriptor until the deadline and drains each batch of events, and it ends early only
 * when an event's name starts with "hidraw".
 */
#include "DevChanges.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string_view>
#include <thread>

namespace fwu {

namespace {

constexpr std::uint32_t kNodeEvents = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO;

// Reads every pending event; true when one of them is about a hidraw node.
bool DrainHidrawEvents(int fd) {
    // Aligned so that each event header read from the buffer is properly aligned.
    alignas(inotify_event) char buffer[4096];
    bool hidraw = false;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // The descriptor is non-blocking, so an empty queue ends the loop with -1 (EAGAIN) instead
        // of blocking.
        if (got <= 0) return hidraw;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string_view(event->name).starts_with("hidraw")) hidraw = true;
            // Each record is the fixed header plus len bytes of padded name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

}  // namespace

InotifyDeviceChanges::InotifyDeviceChanges(const std::filesystem::path& devRoot)
    : inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    watching = inotify.Valid() &&
               ::inotify_add_watch(inotify.Get(), devRoot.c_str(), kNodeEvents) >= 0;
}

bool InotifyDeviceChanges::WaitForChange(std::chrono::milliseconds atMost) {
    if (!watching) {
        // Without a watch every wait counts as a change, so callers re-list after the full time.
        std::this_thread::sleep_for(atMost);
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + atMost;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watch{inotify.Get(), POLLIN, 0};
        // A timeout or a poll error ends the wait with no change.
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) return false;
        // Other nodes come and go in /dev too (ttys, loop devices): only hidraw ends the wait.
        if (DrainHidrawEvents(inotify.Get())) return true;
    }
}

}  // namespace fwu
