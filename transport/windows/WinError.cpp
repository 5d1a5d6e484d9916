#include "WinError.h"

#include <string_view>

namespace fwu::win {

namespace {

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
    const DWORD length = ::FormatMessageA(flags, nullptr, code, 0,
                                          reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string number = "error " + std::to_string(code);
    if (length == 0 || buffer == nullptr) return number;
    std::string text(TrimEnd(std::string_view(buffer, length)));
    ::LocalFree(buffer);
    return text.empty() ? number : text + " (" + number + ")";
}

std::string LastErrorText() { return ErrorText(::GetLastError()); }

}  // namespace fwu::win
