// Runs a program as a child process with its output captured, for testing a command-line
// tool from outside. One implementation per system (Subprocess_posix.cpp,
// Subprocess_windows.cpp). Every run is bounded by a timeout.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace fwu::test {

struct RunOptions {
    std::chrono::milliseconds timeout{60'000};
    // When not empty: once stdout contains this text, the child gets an interrupt (SIGINT),
    // as from Ctrl-C. Only where InterruptsSupported().
    std::string interruptWhen;
};

struct RunResult {
    int exitCode = -1;  // -1 when the child did not exit by itself
    bool timedOut = false;
    bool interruptSent = false;
    std::string out;
    std::string err;
};

bool InterruptsSupported();

// Runs `program` with `arguments`; stdout and stderr go to files in `scratch` and are read
// back. A child still running at the timeout is killed.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch, const RunOptions& options = {});

}  // namespace fwu::test
