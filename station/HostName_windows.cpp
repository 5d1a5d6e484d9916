/*
 * Reads the computer's name with GetComputerNameW and gives it as UTF-8, or "unknown-host" when
 * there is none.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "HostName.h"

namespace fwu::station {

std::string HostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size) || size == 0) return "unknown-host";
    // The first call only measures the UTF-8 bytes and the second fills them; a failed conversion
    // gives 0 bytes, an empty string and so "unknown-host".
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), nullptr, 0,
                                            nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, name, static_cast<int>(size), utf8.data(), bytes, nullptr,
                          nullptr);
    return utf8.empty() ? "unknown-host" : utf8;
}

}  // namespace fwu::station
