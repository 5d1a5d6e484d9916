#include "HidrawIo.h"

#include <fcntl.h>
#include <unistd.h>

namespace fwu {
namespace {

class SystemIo final : public HidrawIo {
public:
    int Open(const char* path, int flags) override { return ::open(path, flags); }
    int Poll(pollfd* fds, nfds_t count, int timeoutMs) override {
        return ::poll(fds, count, timeoutMs);
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override {
        return ::write(fd, data, size);
    }
    int Access(const char* path, int mode) override { return ::access(path, mode); }
};

}  // namespace

HidrawIo& SystemHidrawIo() {
    static SystemIo io;
    return io;
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd = other.Release();
    }
    return *this;
}

int UniqueFd::Release() {
    const int released = fd;
    fd = -1;
    return released;
}

void UniqueFd::Reset() {
    if (fd >= 0) {
        // The descriptor is gone after close() even when it reports an error (EINTR
        // included, on Linux), so it is never retried.
        ::close(fd);
        fd = -1;
    }
}

}  // namespace fwu
