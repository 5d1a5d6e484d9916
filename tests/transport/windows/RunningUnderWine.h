#pragma once
// Whether the tests run under Wine, whose HID set some of them expect.

#include <windows.h>

namespace fwu::win {

// Wine's ntdll exports wine_get_version; Windows' does not.
inline bool RunningUnderWine() {
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace fwu::win
