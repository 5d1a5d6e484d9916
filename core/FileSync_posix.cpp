/*
 * The POSIX side of the two file services. SyncToDisk opens the path read-only and calls fsync,
 * which serves a folder as well as a file. WriteNewFile creates the name exclusively, writes the
 * whole span, fsyncs, and unlinks the file on any failure, with errno restored afterwards to the
 * first error.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "FileSync.h"

namespace fwu {

namespace {

// write may take fewer bytes than asked, so the loop goes on with the rest. EINTR is retried, and
// a zero return gets EIO so the caller still has an errno.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data = data.subspan(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool SyncToDisk(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, so fsync's errno is saved and put back for the caller.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

NewFile WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> data) {
    // O_EXCL fails on any name that exists, a dangling link included; 0666 less the umask, as
    // any new file of the user's.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EEXIST ? NewFile::kExists : NewFile::kCannotCreate;
    bool written = WriteAll(fd, data) && ::fsync(fd) == 0;
    int error = errno;
    // A close failure counts only when everything before it succeeded, so the first error is the
    // one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (written) return NewFile::kWritten;
    ::unlink(path.c_str());
    errno = error;
    return NewFile::kWriteFailed;
}

}  // namespace fwu
