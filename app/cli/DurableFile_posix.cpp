/*
 * Appends text to a file and forces it to disk before reporting success, on POSIX systems. The
 * constructor opens the file in append mode, creating it with mode 0644 when it is missing, and
 * records whether it was empty. Failures leave their strerror text in `error`.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DurableFile.h"

namespace fwu::cli {

DurableFile::DurableFile(const std::filesystem::path& path)
    : handle(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)) {
    if (handle < 0) {
        error = std::strerror(errno);
        return;
    }
    struct stat status {};
    // When fstat fails, wasEmpty is false.
    wasEmpty = ::fstat(static_cast<int>(handle), &status) == 0 && status.st_size == 0;
}

DurableFile::~DurableFile() {
    if (handle >= 0) ::close(static_cast<int>(handle));
}

bool DurableFile::IsOpen() const { return handle >= 0; }

bool DurableFile::Append(std::string_view text) {
    const int fd = static_cast<int>(handle);
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        // A write interrupted by a signal is retried. A short write loops on the rest of the text,
        // and a zero-byte write counts as failure so the loop cannot spin forever.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error = written < 0 ? std::strerror(errno) : "nothing was written";
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    // fsync runs after every Append, so a true result means the text reached the disk, not just
    // the page cache.
    if (::fsync(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace fwu::cli
