#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DurableFile.h"

namespace fwu::station {

namespace {

// Flushes the folder's entries, so that a file just created in it survives a power cut.
bool SyncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Writes all of `text` at the end; errno tells why not.
bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

DurableFile::DurableFile(const std::filesystem::path& path) : handle(-1) {
    struct stat status {};
    const bool existed = ::stat(path.c_str(), &status) == 0;
    // O_NONBLOCK: opening a FIFO must not wait for a reader before it can be refused.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "it is not a regular file";
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, O_APPEND);
    if (!existed && !SyncFolder(path)) {
        error = std::strerror(errno);
        ::close(fd);
        return;
    }
    handle = fd;
    wasEmpty = status.st_size == 0;
    char last = '\n';
    if (status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 && last != '\n' &&
        !Append("\n")) {
        ::close(fd);
        handle = -1;
    }
}

DurableFile::~DurableFile() {
    if (handle >= 0) ::close(static_cast<int>(handle));
}

bool DurableFile::IsOpen() const { return handle >= 0; }

bool DurableFile::Append(std::string_view text) {
    const int fd = static_cast<int>(handle);
    const off_t before = ::lseek(fd, 0, SEEK_END);
    if (!WriteAll(fd, text)) {
        error = std::strerror(errno);
        // What a failed write left of the line goes again (a smaller file is always allowed).
        if (before >= 0 && ::ftruncate(fd, before) == 0) ::fsync(fd);
        return false;
    }
    if (::fsync(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

bool DurableFile::TryLock() {
    if (::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0) return true;
    error = std::strerror(errno);
    return false;
}

}  // namespace fwu::station
