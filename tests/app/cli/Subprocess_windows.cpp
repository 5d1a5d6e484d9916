/*
 * Windows form of RunProgram: it builds one quoted command line, starts the child with
 * CreateProcessW with stdout and stderr handed over as inheritable handles to files in the scratch
 * folder, waits up to the timeout, then reads both files back. interruptWhen is never read here
 * and InterruptsSupported says false. A child still running at the timeout is terminated and
 * waited for, and its exitCode stays -1.
 */
#include <windows.h>

#include <fstream>
#include <iterator>

#include "Subprocess.h"

namespace fwu::test {

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A build tree path handed over from the build system may be a Unix one (a cross build run
// under Wine, which shows the Unix root as drive Z:).
std::wstring ProgramPath(const std::string& program) {
    std::filesystem::path path(program);
    // Example: "/build/tool" becomes "Z:/build/tool", and make_preferred turns it into
    // "Z:\build\tool".
    if (!program.empty() && program.front() == '/') path = "Z:" + program;
    return path.make_preferred().wstring();
}

// Quoting for the C runtime's command-line parser, which every program here uses.
std::wstring Quoted(const std::wstring& argument) {
    // The whole argument is wrapped in quotes, so spaces stay inside one argument.
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        // Backslashes are only counted here, because how many to write depends on what follows
        // them.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, each backslash is doubled and one more escapes the quote: a\"b becomes
        // a\\\"b. Before any other character, the backslashes stay as they were.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

// Closes the handle it holds when the scope ends. It skips both null and INVALID_HANDLE_VALUE,
// because CreateFileW fails with the latter.
struct Handle {
    explicit Handle(HANDLE h = nullptr) : handle(h) {}
    ~Handle() {
        if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE handle;
};

HANDLE InheritableFile(const std::filesystem::path& path) {
    // bInheritHandle TRUE lets the child receive these handles. The share modes let the files be
    // opened again for reading while they are still open.
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, TRUE};
    return CreateFileW(path.wstring().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &security, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool InterruptsSupported() { return false; }

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& scratch, const RunOptions& options) {
    const std::filesystem::path outPath = scratch / "stdout.txt";
    const std::filesystem::path errPath = scratch / "stderr.txt";
    RunResult result;
    {
        Handle out(InheritableFile(outPath));
        Handle err(InheritableFile(errPath));
        const std::wstring path = ProgramPath(program);
        std::wstring commandLine = Quoted(path);
        for (const std::string& argument : arguments) {
            commandLine +=
                L" " + Quoted(std::filesystem::path(std::u8string(argument.begin(), argument.end()))
                                  .wstring());
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        // STARTF_USESTDHANDLES takes all three standard handles, so stdin is passed on from this
        // test process.
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out.handle;
        startup.hStdError = err.handle;
        PROCESS_INFORMATION process{};
        // Inheritance TRUE hands the two file handles to the child. The command line goes in as a
        // writable buffer, since CreateProcessW may change its contents.
        if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                            nullptr, &startup, &process)) {
            result.err = "cannot start " + program;
            return result;
        }
        // Both handles CreateProcessW returned are owned here and closed at the end of the block.
        Handle thread(process.hThread);
        Handle child(process.hProcess);
        // The timeout in milliseconds is what WaitForSingleObject takes, narrowed to DWORD.
        const auto wait = static_cast<DWORD>(options.timeout.count());
        if (WaitForSingleObject(child.handle, wait) != WAIT_OBJECT_0) {
            result.timedOut = true;
            TerminateProcess(child.handle, 1);
            // Waits until the termination is complete, so the files are no longer being written
            // when they are read.
            WaitForSingleObject(child.handle, INFINITE);
        } else {
            DWORD code = 0;
            // On a normal end, the child's own exit code becomes exitCode.
            GetExitCodeProcess(child.handle, &code);
            result.exitCode = static_cast<int>(code);
        }
    }
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

}  // namespace fwu::test
