/*
 * Runs the child through posix_spawn with stdin from /dev/null and stdout and stderr sent into
 * truncated files in the scratch folder, then polls waitpid without blocking until the child ends
 * or the deadline passes. While it waits, the poll callback rereads the stdout file and sends
 * SIGINT once, when the interruptWhen text first appears. A child still alive at the deadline is
 * killed with SIGKILL and reaped. Both files are read back whole only after the child is gone.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "Subprocess.h"

// Handed to posix_spawn so the child inherits this test process's environment.
extern char** environ;

namespace fwu::test {

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Owns the file actions of posix_spawn.
struct FileActions {
    FileActions() { posix_spawn_file_actions_init(&actions); }
    ~FileActions() { posix_spawn_file_actions_destroy(&actions); }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    posix_spawn_file_actions_t actions;
};

// Waits for the child to end; false when the deadline came first.
bool Reap(pid_t child, Clock::time_point deadline, int& status, const std::function<void()>& poll) {
    // waitpid is checked before the deadline, so a child that ends just as time runs out still
    // counts as exited. Otherwise the callback runs and the loop sleeps 5 ms before the next
    // check.
    for (;;) {
        if (waitpid(child, &status, WNOHANG) == child) return true;
        if (Clock::now() >= deadline) return false;
        poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

bool InterruptsSupported() { return true; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch, const RunOptions& options) {
    const std::filesystem::path outPath = scratch / "stdout.txt";
    const std::filesystem::path errPath = scratch / "stderr.txt";
    FileActions files;
    posix_spawn_file_actions_addopen(&files.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files.actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files.actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv[0] is the program path itself. posix_spawn takes non-const char pointers, hence the
    // casts.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // posix_spawn needs the argument vector to end in a null pointer.
    argv.push_back(nullptr);
    RunResult result;
    pid_t child = 0;
    // On a failed start, exitCode stays -1 and only err explains.
    if (posix_spawn(&child, program.c_str(), &files.actions, nullptr, argv.data(), environ) != 0) {
        result.err = "cannot start " + program;
        return result;
    }
    const auto poll = [&] {
        // interruptSent makes this send at most one SIGINT, however many polls still see the text.
        if (options.interruptWhen.empty() || result.interruptSent) return;
        if (ReadAll(outPath).find(options.interruptWhen) == std::string::npos) return;
        kill(child, SIGINT);
        result.interruptSent = true;
    };
    int status = 0;
    if (!Reap(child, Clock::now() + options.timeout, status, poll)) {
        result.timedOut = true;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    } else if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    // Read after reaping, so everything the child wrote is in the files.
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

}  // namespace fwu::test
