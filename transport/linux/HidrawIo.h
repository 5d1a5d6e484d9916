// The few system calls the hidraw backend makes on a node, behind one small interface so
// tests can make them fail the way a vanishing or stalled device does (a regular file or
// FIFO standing in for a node cannot give ENODEV or POLLHUP). Calls follow POSIX: -1 and
// errno on failure.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>

namespace fwu {

class HidrawIo {
public:
    virtual ~HidrawIo() = default;
    virtual int Open(const char* path, int flags) = 0;
    virtual int Poll(pollfd* fds, nfds_t count, int timeoutMs) = 0;
    virtual ssize_t Write(int fd, const void* data, std::size_t size) = 0;
    // access(2): whether the node's permissions let this process read and write it, without
    // opening it (an open reaches the device's driver).
    virtual int Access(const char* path, int mode) = 0;
};

// The real calls. Stateless; usable from any thread; lives as long as the program.
HidrawIo& SystemHidrawIo();

// Owns one file descriptor; closes it once. Moving hands it over.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int descriptor) : fd(descriptor) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd; }
    bool Valid() const { return fd >= 0; }
    int Release();
    void Reset();

private:
    int fd = -1;
};

}  // namespace fwu
