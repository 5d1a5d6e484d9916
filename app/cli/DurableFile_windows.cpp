/*
 * Appends text to a file and flushes it to disk before reporting success, on Windows. CreateFileW
 * opens the file with append-only access, creating it when missing, and records whether it was
 * empty. Failures leave the system's message in `error`. The handle is stored as an integer and
 * converted back with Handle.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "DurableFile.h"

namespace fwu::cli {

namespace {

// Must run immediately after the failing call, because GetLastError reports only the latest error.
// Trailing CR, LF and period characters are stripped from the system message. When no message is
// found, it falls back to "error N".
std::string LastError() {
    char text[256] = {};
    const DWORD code = ::GetLastError();
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    return message.empty() ? "error " + std::to_string(code) : message;
}

HANDLE Handle(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

DurableFile::DurableFile(const std::filesystem::path& path)
    : handle(reinterpret_cast<std::intptr_t>(
          ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr))) {
    if (!IsOpen()) {
        error = LastError();
        return;
    }
    LARGE_INTEGER size{};
    // When GetFileSizeEx fails, wasEmpty is false.
    wasEmpty = ::GetFileSizeEx(Handle(handle), &size) && size.QuadPart == 0;
}

DurableFile::~DurableFile() {
    if (IsOpen()) ::CloseHandle(Handle(handle));
}

// CreateFileW signals failure with INVALID_HANDLE_VALUE rather than null.
bool DurableFile::IsOpen() const { return Handle(handle) != INVALID_HANDLE_VALUE; }

bool DurableFile::Append(std::string_view text) {
    while (!text.empty()) {
        DWORD written = 0;
        // A write that reports zero bytes counts as failure, so the loop cannot spin forever on
        // partial writes.
        if (!::WriteFile(Handle(handle), text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) ||
            written == 0) {
            error = LastError();
            return false;
        }
        text.remove_prefix(written);
    }
    // FlushFileBuffers after every Append means a true result includes the flush to disk.
    if (!::FlushFileBuffers(Handle(handle))) {
        error = LastError();
        return false;
    }
    return true;
}

}  // namespace fwu::cli
