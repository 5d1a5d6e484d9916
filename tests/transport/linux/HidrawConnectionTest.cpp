/*
 * Tests how HidrawConnection::Write maps poll and write failures, through ScriptedIo, an HidrawIo
 * that replays scripted results and records what it was asked. Unscripted calls succeed (poll
 * reports POLLOUT, write reports the full size), so each case lists only the steps that differ.
 * Further tests check that polls retried after EINTR stay within the timeout, that a real stalled
 * descriptor times out, that attributes and caps come from what the connection was built with, and
 * how UniqueFd owns and closes descriptors.
 */
#include "HidrawConnection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace fwu {
namespace {

using std::chrono::milliseconds;

// Plays back scripted results for poll() and write(); anything unscripted succeeds.
class ScriptedIo : public HidrawIo {
public:
    // The value poll returns, the revents placed in the first pollfd, and the errno to leave
    // behind.
    struct PollStep {
        int result;
        short revents;
        int error = 0;
    };
    struct WriteStep {
        ssize_t result;  // -1: fail with `error`; otherwise the byte count to report
        int error = 0;
    };

    std::deque<PollStep> polls;
    std::deque<WriteStep> writes;
    std::vector<int> pollTimeouts;
    std::vector<std::vector<std::uint8_t>> written;

    int Open(const char*, int) override { return -1; }
    // Records each timeout, so tests can check the wait budget. errno is set on every call, to 0
    // unless scripted.
    int Poll(pollfd* fds, nfds_t, int timeoutMs) override {
        pollTimeouts.push_back(timeoutMs);
        const PollStep step = Next(polls, PollStep{1, POLLOUT});
        fds[0].revents = step.revents;
        errno = step.error;
        return step.result;
    }
    // Records the bytes of every attempt, failed ones included, so the test can check each retry
    // sent the whole report.
    ssize_t Write(int, const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        written.emplace_back(bytes, bytes + size);
        const WriteStep step = Next(writes, WriteStep{static_cast<ssize_t>(size)});
        errno = step.error;
        return step.result;
    }
    // Open always fails; a connection under test is built around a given descriptor and never
    // opens one through this io.
    int Access(const char*, int) override { return 0; }

private:
    template <typename Step>
    static Step Next(std::deque<Step>& steps, Step otherwise) {
        if (steps.empty()) return otherwise;
        Step step = steps.front();
        steps.pop_front();
        return step;
    }
};

const std::string kNode = "/dev/hidraw3";

// The connection has an output report length of 65 and fd -1 by default; the scripted io never
// uses the descriptor.
HidrawConnection MakeConnection(HidrawIo& io, int fd = -1) {
    return HidrawConnection(UniqueFd(fd), kNode, HidAttributes{0x1D79, 0x0102, 0},
                            HidCaps{65}, io);
}

std::string Reason(int error) { return std::strerror(error); }

struct FaultCase {
    std::string name;
    std::deque<ScriptedIo::PollStep> polls;
    std::deque<ScriptedIo::WriteStep> writes;
    // Only a case with an empty text expects ok, and every case with kNone expects the code kNone
    // too.
    std::string expectedError;  // empty: the write succeeds
    SystemErrorCode expectedCode = SystemErrorCode::kNone;
};

class WriteFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The 65-byte report matches the caps, so any failure comes from the script. Every write attempt
// must carry those same bytes.
TEST_P(WriteFaultTest, MapsToResult) {
    ScriptedIo io;
    io.polls = GetParam().polls;
    io.writes = GetParam().writes;
    HidrawConnection connection = MakeConnection(io);
    const std::vector<std::uint8_t> report(65, 0x5A);

    const WriteResult result = connection.Write(report, milliseconds(5000));

    EXPECT_EQ(result.ok, GetParam().expectedError.empty());
    EXPECT_EQ(result.error, GetParam().expectedError);
    EXPECT_EQ(result.code, GetParam().expectedCode);
    for (const auto& sent : io.written) EXPECT_EQ(sent, report);
}

// ShortWrite (10 of 65 bytes) ends as an error, not a retry. A poll hangup or error reads as
// ENODEV even though poll set no errno. A poll result of 0 means the time ran out. Two EINTR polls
// and an EINTR write are retried until the default steps succeed.
INSTANTIATE_TEST_SUITE_P(
    Faults, WriteFaultTest,
    ::testing::Values(
        FaultCase{"Writable", {}, {}, ""},
        FaultCase{"DeviceGoneOnWrite", {}, {{-1, ENODEV}},
                  "write to /dev/hidraw3 failed: " + Reason(ENODEV) +
                      " (the device was unplugged or reset)",
                  SystemErrorCode::kGone},
        FaultCase{"EndpointShutDown", {}, {{-1, ESHUTDOWN}},
                  "write to /dev/hidraw3 failed: " + Reason(ESHUTDOWN) +
                      " (the device was unplugged or reset)",
                  SystemErrorCode::kGone},
        FaultCase{"DriverTimedOut", {}, {{-1, ETIMEDOUT}},
                  "write to /dev/hidraw3 failed: " + Reason(ETIMEDOUT), SystemErrorCode::kTimeout},
        FaultCase{"OtherWriteError", {}, {{-1, EIO}},
                  "write to /dev/hidraw3 failed: " + Reason(EIO), SystemErrorCode::kOther},
        FaultCase{"ShortWrite", {}, {{10}}, "write to /dev/hidraw3 took 10 of 65 bytes",
                  SystemErrorCode::kOther},
        FaultCase{"HangUp", {{1, POLLOUT | POLLHUP}}, {},
                  "/dev/hidraw3 hung up: " + Reason(ENODEV) + " (the device was unplugged or reset)",
                  SystemErrorCode::kGone},
        FaultCase{"PollError", {{1, POLLERR}}, {},
                  "/dev/hidraw3 hung up: " + Reason(ENODEV) + " (the device was unplugged or reset)",
                  SystemErrorCode::kGone},
        FaultCase{"NotWritableInTime", {{0, 0}}, {},
                  "/dev/hidraw3 did not accept the report within 5000 ms", SystemErrorCode::kTimeout},
        FaultCase{"PollFails", {{-1, 0, EBADF}}, {}, "poll on /dev/hidraw3 failed: " + Reason(EBADF),
                  SystemErrorCode::kOther},
        FaultCase{"SignalsAreRetried", {{-1, 0, EINTR}, {-1, 0, EINTR}}, {{-1, EINTR}}, ""}),
    [](const auto& testCase) { return testCase.param.name; });

// One EINTR poll forces a second poll. Both recorded timeouts must lie between 0 and 250 ms, so a
// retry never waits longer than the whole budget or is given a negative wait.
TEST(HidrawConnection, PollWaitsNoLongerThanTheTimeout) {
    ScriptedIo io;
    io.polls = {{-1, 0, EINTR}};
    HidrawConnection connection = MakeConnection(io);
    const std::vector<std::uint8_t> report(65);
    ASSERT_TRUE(connection.Write(report, milliseconds(250)).ok);
    ASSERT_EQ(io.pollTimeouts.size(), 2u);
    for (int timeout : io.pollTimeouts) {
        EXPECT_GE(timeout, 0);
        EXPECT_LE(timeout, 250);
    }
}

// A real descriptor that never becomes writable: a socket whose peer reads nothing.
TEST(HidrawConnection, StalledNodeTimesOut) {
    // A nonblocking socket is filled until write stops taking bytes. Since its peer reads nothing,
    // it never polls writable, and Write can only end by its own deadline.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    const UniqueFd peer(pair[1]);
    const std::vector<std::uint8_t> filler(4096);
    while (write(pair[0], filler.data(), filler.size()) > 0) {
    }
    HidrawConnection connection = MakeConnection(SystemHidrawIo(), pair[0]);
    const auto start = std::chrono::steady_clock::now();
    const WriteResult result = connection.Write(filler, milliseconds(50));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "/dev/hidraw3 did not accept the report within 50 ms");
    // At least 45 of the 50 ms elapsed, so the timeout really waited rather than failing early.
    EXPECT_GE(waited, milliseconds(45));
}

// The attributes and caps come back exactly as given at construction. With std::nullopt for both,
// each getter returns false.
TEST(HidrawConnection, ReportsWhatSysfsGave) {
    ScriptedIo io;
    HidrawConnection known = MakeConnection(io);
    HidAttributes attributes;
    HidCaps caps;
    ASSERT_TRUE(known.GetAttributes(attributes));
    ASSERT_TRUE(known.GetCaps(caps));
    EXPECT_EQ(attributes.productId, 0x0102);
    EXPECT_EQ(caps.outputReportByteLength, 65);

    HidrawConnection unknown(UniqueFd(), kNode, std::nullopt, std::nullopt, io);
    EXPECT_FALSE(unknown.GetAttributes(attributes));
    EXPECT_FALSE(unknown.GetCaps(caps));
}

// fcntl F_GETFD returning -1 shows a descriptor was closed. A moved-from UniqueFd is invalid and
// does not close the descriptor it gave away.
TEST(UniqueFd, ClosesOnceAndMovesOwnership) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    UniqueFd a(pair[0]);
    UniqueFd b(pair[1]);
    UniqueFd moved(std::move(a));
    EXPECT_FALSE(a.Valid());
    moved = std::move(b);  // closes pair[0] first
    EXPECT_EQ(fcntl(pair[0], F_GETFD), -1);
    EXPECT_EQ(moved.Get(), pair[1]);
    moved.Reset();
    EXPECT_EQ(fcntl(pair[1], F_GETFD), -1);
}

}  // namespace
}  // namespace fwu
