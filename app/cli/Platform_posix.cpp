// Linux and other POSIX systems.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <system_error>

#include "Platform.h"
#include "UdevRule.h"

namespace fwu::cli {

namespace {

std::atomic<int> interrupts{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// What stops the tool as Ctrl-C does: Ctrl-C, `kill` and `systemctl stop`, a closed
// terminal, and a closed pipe on stdout (whose writes then fail instead of ending the tool).
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
struct sigaction previousActions[std::size(kStopSignals)] = {};
bool replaced[std::size(kStopSignals)] = {};

// A closed pipe raises SIGPIPE at every write to it: that is one request, never a second.
void RequestOnce() {
    int none = 0;
    interrupts.compare_exchange_strong(none, 1);
}

extern "C" void OnInterrupt(int signal) {
    if (signal == SIGPIPE) {
        RequestOnce();
    } else {
        interrupts.fetch_add(1);
    }
}

std::string PermissionAdvice() {
    const std::string reload =
        "    sudo udevadm control --reload-rules && sudo udevadm trigger\n"
        "  or unplug the device and plug it in again.\n";
    const std::string installed = InstalledUdevRule();
    if (!installed.empty()) {
        return "The udev rule " + installed +
               " is installed but not yet applied to this device:\n" + reload +
               "The rule gives access to the user logged in at this machine's own seat; over a\n"
               "remote login, ask the administrator for access to the device node.\n";
    }
    return std::string(
               "Install the udev rule that lets a logged-in user open supported devices:\n") +
           "    sudo cp packaging/linux/" + std::string(kUdevRuleName) + " /etc/udev/rules.d/\n" +
           "  (`cmake --install` puts it in " + UdevRulesInstallDir() + "/), then\n" + reload;
}

}  // namespace

void InitConsole() {
    // A file size limit (ulimit -f) makes a write fail with EFBIG, which the log and convert
    // report and clean up after, instead of ending the tool with a file half-written.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: this one. Kept open for the process's life.
        const int opened = ::open("/dev/null", O_RDWR);
        if (opened != fd && opened >= 0) ::close(opened);
    }
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool StdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

int TerminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

InterruptGuard::InterruptGuard() {
    interrupts.store(0);
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        // Ignored by whoever started the tool (nohup, a supervisor): their choice stands.
        replaced[i] = sigaction(kStopSignals[i], nullptr, &previousActions[i]) == 0 &&
                      previousActions[i].sa_handler != SIG_IGN &&
                      sigaction(kStopSignals[i], &action, nullptr) == 0;
    }
}

InterruptGuard::~InterruptGuard() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        if (replaced[i]) sigaction(kStopSignals[i], &previousActions[i], nullptr);
    }
}

bool InterruptRequested() { return interrupts.load() > 0; }

int InterruptCount() { return interrupts.load(); }

void RequestInterrupt() { RequestOnce(); }

void EndProcessNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}

std::thread StartWorkerThread(std::function<void()> body) {
    // A new thread inherits the creator's signal mask: block the stop signals just for its
    // creation.
    sigset_t block;
    sigset_t previous;
    sigemptyset(&block);
    for (const int signal : kStopSignals) sigaddset(&block, signal);
    pthread_sigmask(SIG_BLOCK, &block, &previous);
    std::thread worker(std::move(body));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return worker;
}

std::string OpenFailureAdvice(OpenAdvice advice) {
    switch (advice) {
        case OpenAdvice::kGrantAccess: return PermissionAdvice();
        case OpenAdvice::kCloseOtherProgram:
            return "Another program holds the device open: close it and try again.\n";
        case OpenAdvice::kReplug: break;
    }
    return "Unplug the device, plug it in again and retry; `firmware-update list` shows its "
           "state.\n";
}

}  // namespace fwu::cli
