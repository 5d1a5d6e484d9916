/*
 * Converts UTF-8 to wide text, falling back to the system code page.
 */
#include "Text.h"

#include "Win32.h"

namespace fwu::ui {

namespace {

std::wstring Decode(UINT codePage, DWORD flags, std::string_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    const int needed = ::MultiByteToWideChar(codePage, flags, text.data(), length, nullptr, 0);
    if (needed <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(codePage, flags, text.data(), length, wide.data(), needed);
    return wide;
}

}  // namespace

std::wstring Widen(std::string_view text) {
    std::wstring wide = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    // An empty result from non-empty input means the strict UTF-8 decode failed, e.g. for a lone
    // byte 0xE9, so the text is read again in the ANSI code page.
    if (wide.empty() && !text.empty()) wide = Decode(CP_ACP, 0, text);
    return wide;
}

}  // namespace fwu::ui
