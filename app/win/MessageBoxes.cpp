/*
 * Shows OK message boxes titled with the running program's file name, without its extension.
 */
#include "MessageBoxes.h"

#include <filesystem>
#include <vector>

namespace fwu::ui {

std::wstring ProgramTitle() {
    // 32,768 characters fits the longest path the system allows; if the name cannot be read, a
    // fixed title is used instead.
    std::vector<wchar_t> path(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(),
                                              static_cast<DWORD>(path.size()));
    if (length == 0) return L"Firmware Update";
    return std::filesystem::path(std::wstring(path.data(), length)).stem().wstring();
}

void ShowMessage(HWND owner, const std::wstring& text) {
    ::MessageBoxW(owner, text.c_str(), ProgramTitle().c_str(), MB_OK);
}

void ShowError(HWND owner, const std::wstring& text) {
    ::MessageBoxW(owner, text.c_str(), ProgramTitle().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace fwu::ui
