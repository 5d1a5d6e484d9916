/*
 * Opens a path with POSIX calls that never wait and classifies it by fstat on the open descriptor.
 * A regular file's descriptor is wrapped in a streambuf that reads it in 64 KB chunks up to a byte
 * limit. Anything else is closed at once, and only its type is returned.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ios>

#include "FileOpen.h"

namespace fwu {

namespace {

// A read-only buffer over a descriptor it owns.
class DescriptorBuffer : public std::streambuf {
public:
    DescriptorBuffer(int fd_, std::uintmax_t limit) : fd(fd_), left(limit) {}
    ~DescriptorBuffer() override { ::close(fd); }
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // left caps the total read: with a 1 MB limit, sixteen full 64 KB chunks bring it to 0,
        // and the stream ends there even if the file has grown.
        if (left == 0) return traits_type::eof();
        const auto want = static_cast<std::size_t>(std::min<std::uintmax_t>(chunk.size(), left));
        ssize_t got;
        do {
            got = ::read(fd, chunk.data(), want);
        } while (got < 0 && errno == EINTR);
        if (got < 0) throw std::ios_base::failure("read failed");
        if (got == 0) return traits_type::eof();
        left -= static_cast<std::uintmax_t>(got);
        setg(chunk.data(), chunk.data(), chunk.data() + got);
        return traits_type::to_int_type(*gptr());
    }

private:
    int fd;
    std::uintmax_t left;
    std::array<char, 64 * 1024> chunk{};
};

FileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return FileType::kRegular;
    if (S_ISDIR(mode)) return FileType::kDirectory;
    if (S_ISFIFO(mode)) return FileType::kFifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileType::kDevice;
    if (S_ISSOCK(mode)) return FileType::kSocket;
    return FileType::kOther;
}

}  // namespace

OpenedFile OpenWithoutBlocking(const std::filesystem::path& path, std::uintmax_t readLimit) {
    OpenedFile opened;
    // O_NONBLOCK: opening a FIFO does not wait for a writer; O_NOCTTY: a terminal does not
    // become the process's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        opened.error = std::error_code(errno, std::generic_category());
        return opened;
    }
    struct stat status {};
    // The type comes from the descriptor, not the path, so it is the type of what was actually
    // opened.
    if (::fstat(fd, &status) != 0) {
        opened.error = std::error_code(errno, std::generic_category());
        ::close(fd);
        return opened;
    }
    opened.type = TypeOf(status.st_mode);
    // error stays empty here; the caller reports the type instead.
    if (opened.type != FileType::kRegular) {
        ::close(fd);
        return opened;
    }
    opened.size = static_cast<std::uintmax_t>(status.st_size);
    opened.buffer = std::make_unique<DescriptorBuffer>(fd, readLimit);
    return opened;
}

}  // namespace fwu
