/*
 * The Windows side of the two file services. SyncToDisk counts any folder as already durable and
 * flushes a file through a write handle. WriteNewFile creates the file with _O_EXCL in binary
 * mode, writes it in chunks, commits it, and on failure deletes it, leaving errno set to the first
 * error.
 */
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include "FileSync.h"

namespace fwu {

// NTFS journals a folder's entries: only a file's data needs the flush.
bool SyncToDisk(const std::filesystem::path& path) {
    std::error_code ec;
    // If the check fails, ec takes the error and the path is treated as a file, so CreateFileW
    // below decides.
    if (std::filesystem::is_directory(path, ec)) return true;
    // FlushFileBuffers needs write access. The share flags let the open succeed while others hold
    // the file for reading or writing.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool synced = ::FlushFileBuffers(file) != 0;
    ::CloseHandle(file);
    return synced;
}

// _O_EXCL is CREATE_NEW: it fails on any name that exists, a link included.
NewFile WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
    int fd = -1;
    const errno_t opened = ::_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                                       _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (opened != 0) {
        // _wsopen_s returns its error code, and copying it into errno keeps the header's promise
        // that errno says why.
        errno = opened;
        return opened == EEXIST ? NewFile::kExists : NewFile::kCannotCreate;
    }
    bool written = true;
    while (written && !data.empty()) {
        // _write takes an unsigned count and returns an int, so each call is capped at INT_MAX
        // bytes; a 3 GiB span takes two calls.
        const unsigned chunk = data.size() > INT_MAX ? INT_MAX : static_cast<unsigned>(data.size());
        const int count = ::_write(fd, data.data(), chunk);
        written = count > 0;
        if (written) data = data.subspan(static_cast<std::size_t>(count));
    }
    written = written && ::_commit(fd) == 0;
    int error = errno;
    if (::_close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return NewFile::kWritten;
    ::_wunlink(path.c_str());
    errno = error;
    return NewFile::kWriteFailed;
}

}  // namespace fwu
