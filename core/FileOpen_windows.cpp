/*
 * Does the same work as the POSIX version with Win32 calls. A handle is opened without waiting and
 * classified by GetFileType, and a regular file's handle is wrapped in a streambuf that reads 64
 * KB chunks up to a byte limit. Open errors are mapped to errno codes, so callers format them as
 * they do on POSIX.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ios>

#include "FileOpen.h"

namespace fwu {

namespace {

// A read-only buffer over a handle it owns.
class HandleBuffer : public std::streambuf {
public:
    HandleBuffer(HANDLE handle_, std::uintmax_t limit) : handle(handle_), left(limit) {}
    ~HandleBuffer() override { ::CloseHandle(handle); }
    HandleBuffer(const HandleBuffer&) = delete;
    HandleBuffer& operator=(const HandleBuffer&) = delete;

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (left == 0) return traits_type::eof();
        // The cast cannot lose bits, since want is at most the 64 KB chunk size.
        const auto want = static_cast<DWORD>(std::min<std::uintmax_t>(chunk.size(), left));
        DWORD got = 0;
        if (!::ReadFile(handle, chunk.data(), want, &got, nullptr)) {
            // ReadFile sets no errno, so EIO is set for the caller's ErrnoText to name.
            errno = EIO;
            throw std::ios_base::failure("read failed");
        }
        if (got == 0) return traits_type::eof();
        left -= got;
        setg(chunk.data(), chunk.data(), chunk.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    HANDLE handle;
    std::uintmax_t left;
    std::array<char, 64 * 1024> chunk{};
};

// In errno's terms, as the C library's own open reports them.
std::error_code OpenError(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_INVALID_DRIVE:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_PIPE_BUSY:
            return std::make_error_code(std::errc::device_or_resource_busy);
        default:
            // Any other code becomes a general I/O error, so error is never empty after a failed
            // open.
            return std::make_error_code(std::errc::io_error);
    }
}

FileType TypeOf(HANDLE file) {
    switch (::GetFileType(file)) {
        case FILE_TYPE_DISK: {
            BY_HANDLE_FILE_INFORMATION info{};
            // A failed query gives kOther, which the caller refuses as not a regular file.
            if (!::GetFileInformationByHandle(file, &info)) return FileType::kOther;
            if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileType::kDirectory;
            return FileType::kRegular;
        }
        // This function never returns kSocket.
        case FILE_TYPE_PIPE: return FileType::kFifo;
        case FILE_TYPE_CHAR: return FileType::kDevice;
        default: return FileType::kOther;
    }
}

}  // namespace

OpenedFile OpenWithoutBlocking(const std::filesystem::path& path, std::uintmax_t readLimit) {
    OpenedFile opened;
    // Opening a pipe's client end or a device does not wait; FILE_FLAG_BACKUP_SEMANTICS lets
    // a folder open, so that it is named as one.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        opened.error = OpenError(::GetLastError());
        return opened;
    }
    opened.type = TypeOf(file);
    LARGE_INTEGER size{};
    // Only a regular file's size is asked for; a failure there makes the open fail, and the handle
    // is closed below.
    if (opened.type == FileType::kRegular && !::GetFileSizeEx(file, &size)) {
        opened.error = OpenError(::GetLastError());
    }
    if (opened.type != FileType::kRegular || opened.error) {
        ::CloseHandle(file);
        return opened;
    }
    opened.size = static_cast<std::uintmax_t>(size.QuadPart);
    // The buffer now owns the handle and closes it when the stream is destroyed.
    opened.buffer = std::make_unique<HandleBuffer>(file, readLimit);
    return opened;
}

}  // namespace fwu
