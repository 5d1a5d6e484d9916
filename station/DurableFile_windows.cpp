/*
 * Windows side of DurableFile: `handle` holds a Win32 HANDLE cast to an integer, and
 * INVALID_HANDLE_VALUE means closed. The file is opened with OPEN_ALWAYS and only FILE_SHARE_READ,
 * so while it is open any other open for writing fails with a sharing violation, which the
 * constructor reports as InUse(). Append remembers where the file ended, writes, cuts back to that
 * length on a failed write, then flushes to the device.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "DurableFile.h"

namespace fwu::station {

namespace {

// Turns GetLastError() into the system's message, without the trailing line end and period; when
// FormatMessageA gives nothing (length 0) it falls back to "error N".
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

// Moves the file pointer to the end; `size` receives the new position, which is the file's length.
bool AtEnd(HANDLE file, LARGE_INTEGER& size) {
    const LARGE_INTEGER zero{};
    return ::SetFilePointerEx(file, zero, &size, FILE_END) != 0;
}

}  // namespace

// Read and write access (not append only): a write that fails half-way is cut back off.
// The folder needs no flush here: the file system journals the new entry itself.
DurableFile::DurableFile(const std::filesystem::path& path)
    : handle(reinterpret_cast<std::intptr_t>(
          ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {
    // CreateFileW gave INVALID_HANDLE_VALUE; the code is read before LastError() so that no other
    // call can change it.
    if (!IsOpen()) {
        inUse = ::GetLastError() == ERROR_SHARING_VIOLATION;
        error = LastError();
        return;
    }
    LARGE_INTEGER size{};
    // A pipe or character device is not FILE_TYPE_DISK; `handle` is reset afterwards so that
    // IsOpen() is false and the destructor does not close it twice.
    if (::GetFileType(Handle(handle)) != FILE_TYPE_DISK || !::GetFileSizeEx(Handle(handle), &size)) {
        error = "it is not a regular file";
        ::CloseHandle(Handle(handle));
        handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
        return;
    }
    wasEmpty = size.QuadPart == 0;
    if (size.QuadPart == 0) return;
    LARGE_INTEGER last{};
    // Offset of the last byte: a 10-byte file reads byte 9.
    last.QuadPart = size.QuadPart - 1;
    char byte = '\n';
    DWORD read = 0;
    // Only a last byte other than '\n' gets a line end; if that Append fails the file is closed. A
    // failed seek or read leaves the file open without the check.
    if (::SetFilePointerEx(Handle(handle), last, nullptr, FILE_BEGIN) &&
        ::ReadFile(Handle(handle), &byte, 1, &read, nullptr) && read == 1 && byte != '\n' &&
        !Append("\n")) {
        ::CloseHandle(Handle(handle));
        handle = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
}

DurableFile::~DurableFile() {
    if (IsOpen()) ::CloseHandle(Handle(handle));
}

bool DurableFile::IsOpen() const { return Handle(handle) != INVALID_HANDLE_VALUE; }

bool DurableFile::Append(std::string_view text) {
    LARGE_INTEGER before{};
    if (!AtEnd(Handle(handle), before)) {
        error = LastError();
        return false;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(Handle(handle), text.data(), static_cast<DWORD>(text.size()), &written,
                         nullptr) ||
            written == 0) {
            // The message is taken before the seek and SetEndOfFile below, which would change the
            // last error.
            error = LastError();
            // What a failed write left of the line goes again.
            if (::SetFilePointerEx(Handle(handle), before, nullptr, FILE_BEGIN)) {
                ::SetEndOfFile(Handle(handle));
            }
            return false;
        }
        // WriteFile may take less than asked; the loop writes the rest from where it stopped.
        text.remove_prefix(written);
    }
    // A failed flush leaves the written bytes in the file but still returns false.
    if (!::FlushFileBuffers(Handle(handle))) {
        error = LastError();
        return false;
    }
    return true;
}

// A zeroed OVERLAPPED starts the range at offset 0, and MAXDWORD twice covers every byte after it;
// LOCKFILE_FAIL_IMMEDIATELY makes a held lock fail instead of wait.
bool DurableFile::TryLock() {
    OVERLAPPED whole{};
    if (::LockFileEx(Handle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     MAXDWORD, MAXDWORD, &whole)) {
        return true;
    }
    error = LastError();
    return false;
}

}  // namespace fwu::station
