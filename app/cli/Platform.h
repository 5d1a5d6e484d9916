// The few things firmware-update needs from the operating system, one source file per system
// (Platform_posix.cpp, Platform_windows.cpp, chosen by the build): console set-up, UTF-8
// arguments, terminal queries, Ctrl-C handling, the worker thread and the advice shown when
// a supported device cannot be opened.
#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "SystemError.h"

namespace fwu::cli {

// Makes the console show UTF-8 text (a no-op where it always does). On POSIX systems it also
// opens /dev/null on whichever of descriptors 0, 1 and 2 the tool was started without
// (`>&-`), so that no file the tool opens later becomes its stdout or stderr, and ignores
// SIGXFSZ, so that a write past a file size limit fails (EFBIG) instead of ending the tool
// with a file half-written. Called first.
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
// A signal the tool was started with ignored (SIGHUP under `nohup`) stays ignored.
// Not nestable.
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

bool InterruptRequested();
// How many times the user has asked to stop (Ctrl-C, SIGTERM, ...): a second time means now.
int InterruptCount();
// Asks for the same stop as Ctrl-C, from any thread: for a stdout that has been closed, which
// a thread that blocks the stop signals only learns from a failed write.
void RequestInterrupt();

// Ends the process with `status` once stdout and stderr are flushed, without running any
// destructor: for a stop that gave up a worker thread still blocked in a device's write,
// whose transport must not be destroyed under it.
[[noreturn]] void EndProcessNow(int status);

// Starts `body` on a new thread that never receives Ctrl-C itself, so the interrupt always
// reaches the thread that watches for it and never breaks a write in progress.
std::thread StartWorkerThread(std::function<void()> body);

// The words, on this system, for what a person can do when a supported device is present but
// cannot be opened (AdviceFor the system's code). Several lines, each ending in '\n'.
std::string OpenFailureAdvice(OpenAdvice advice);

}  // namespace fwu::cli
