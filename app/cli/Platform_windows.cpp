// Windows.
#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Platform.h"

namespace fwu::cli {

namespace {

std::atomic<int> interrupts{0};
std::atomic<bool> guarded{false};

// Runs on a thread of its own. The system ends the process as soon as a close, log-off or
// shutdown handler returns (and at the latest a few seconds later), so that handler waits
// for the tool to finish its stop: the running units stop and are logged.
BOOL WINAPI OnConsoleControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT: interrupts.fetch_add(1); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            interrupts.fetch_add(1);
            for (int waited = 0; guarded.load() && waited < 20'000; waited += 50) Sleep(50);
            return TRUE;
        default: return FALSE;
    }
}

std::string ToUtf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();  // the terminating zero
    return utf8;
}

// Deletes the argument array CommandLineToArgvW allocates.
struct LocalFreeDeleter {
    void operator()(LPWSTR* block) const { LocalFree(block); }
};

}  // namespace

void InitConsole() { SetConsoleOutputCP(CP_UTF8); }

// The narrow argv is in the ANSI code page and loses every character outside it, so the
// arguments are taken from the wide command line instead.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
    int count = 0;
    std::unique_ptr<LPWSTR, LocalFreeDeleter> wide(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(ToUtf8(wide.get()[i]));
    return arguments;
}

// _isatty() is also true for the NUL device; only a console has a console mode.
bool StdoutIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

int TerminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == 0) return 80;
    const int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}

InterruptGuard::InterruptGuard() {
    interrupts.store(0);
    guarded.store(true);
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptGuard::~InterruptGuard() {
    guarded.store(false);
    SetConsoleCtrlHandler(OnConsoleControl, FALSE);
}

bool InterruptRequested() { return interrupts.load() > 0; }

int InterruptCount() { return interrupts.load(); }

void RequestInterrupt() {
    int none = 0;
    interrupts.compare_exchange_strong(none, 1);
}

void EndProcessNow(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(status);
}

// Console control events arrive on a thread of their own, never on the worker.
std::thread StartWorkerThread(std::function<void()> body) { return std::thread(std::move(body)); }

std::string OpenFailureAdvice(OpenAdvice advice) {
    switch (advice) {
        case OpenAdvice::kGrantAccess:
            return "Windows refused access to the device. Another program may hold it open: "
                   "close it (a vendor\ntool, a second firmware-update), or unplug the device "
                   "and plug it in again, then retry.\n";
        case OpenAdvice::kCloseOtherProgram:
            return "Another program holds the device open: close it (a vendor tool, a second\n"
                   "firmware-update) and try again.\n";
        case OpenAdvice::kReplug: break;
    }
    return "Unplug the device, plug it in again and retry; `firmware-update list` shows its "
           "state.\n";
}

}  // namespace fwu::cli
