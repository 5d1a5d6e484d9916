// The few things firmware-update needs from the operating system, one source file per system
// (Platform_posix.cpp, Platform_windows.cpp, chosen by the build): console set-up, UTF-8
// arguments, terminal queries, Ctrl-C handling, the worker thread and the advice shown when
// a supported device cannot be opened.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fwu::cli {

// Makes the console show UTF-8 text (a no-op where it always does).
void InitConsole();

// The program's arguments (without the program name) as UTF-8, whatever the system's
// own encoding of the command line is.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

bool StdoutIsTerminal();
// Width of the terminal behind stdout; 80 when it cannot be told.
int TerminalColumns();

// While an InterruptGuard lives, Ctrl-C no longer ends the process: it only sets a flag that
// InterruptRequested() reports, so a download can stop between two reports. So do the other
// ways of being asked to end: SIGTERM, SIGHUP and a closed pipe on stdout (SIGPIPE) on
// POSIX systems; closing the console window, logging off and shutting down on Windows.
// Not nestable.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

bool InterruptRequested();
// Asks for the same stop as Ctrl-C, from any thread: for a stdout that has been closed, which
// a thread that blocks the stop signals only learns from a failed write.
void RequestInterrupt();

// Starts `body` on a new thread that never receives Ctrl-C itself, so the interrupt always
// reaches the thread that watches for it and never breaks a write in progress.
std::thread StartWorkerThread(std::function<void()> body);

// What a person can do when a supported device is present but cannot be opened, given the
// system's reason (for example "Permission denied"). Several lines, each ending in '\n'.
std::string OpenFailureAdvice(const std::string& error);

}  // namespace fwu::cli
