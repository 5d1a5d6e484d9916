/*
 * Turns a Windows error code into the text a person reads and the SystemErrorCode the upper layers
 * branch on; WinSystemError pairs the two.
 */
#include "WinError.h"

#include <string_view>

namespace fwu::win {

namespace {

// System messages end in a line break and sometimes a space, which would otherwise sit before the
// appended number.
std::string_view TrimEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string ErrorText(DWORD code) {
    char* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                        FORMAT_MESSAGE_IGNORE_INSERTS;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // buffer, hence the cast of &buffer and the LocalFree below. Language 0 lets the system
    // choose.
    const DWORD length = ::FormatMessageA(flags, nullptr, code, 0,
                                          reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string number = "error " + std::to_string(code);
    if (length == 0 || buffer == nullptr) return number;
    std::string text(TrimEnd(std::string_view(buffer, length)));
    ::LocalFree(buffer);
    // A message that trims to nothing falls back to the bare number.
    return text.empty() ? number : text + " (" + number + ")";
}

std::string LastErrorText() { return ErrorText(::GetLastError()); }

SystemErrorCode CodeOfWinError(DWORD code) {
    switch (code) {
        case ERROR_ACCESS_DENIED: return SystemErrorCode::kPermission;
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY: return SystemErrorCode::kBusy;
        case ERROR_DEVICE_NOT_CONNECTED:
        case ERROR_GEN_FAILURE:
        case ERROR_DEVICE_REMOVED:
        case ERROR_NOT_READY:
        case ERROR_BAD_COMMAND: return SystemErrorCode::kGone;
        case ERROR_SEM_TIMEOUT:
        case WAIT_TIMEOUT:
        case ERROR_TIMEOUT: return SystemErrorCode::kTimeout;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: return SystemErrorCode::kNoSuchFile;
        default: return SystemErrorCode::kOther;
    }
}

SystemError WinSystemError(DWORD code) { return {CodeOfWinError(code), ErrorText(code)}; }

// GetLastError is read once, so the code and the text describe the same error. This must run
// before any other call that could change the thread's last error.
SystemError LastSystemError() { return WinSystemError(::GetLastError()); }

}  // namespace fwu::win
