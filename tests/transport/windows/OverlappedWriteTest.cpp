// The bounded write on a real overlapped handle: a named pipe whose reader the test controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WinError.h"
#include "WinHandles.h"
#include "WinOverlappedWrite.h"

namespace fwu::win {
namespace {

using namespace std::chrono_literals;

// Both ends of one named pipe. The tests read from the reader, or drop it, to control what the
// writer meets.
struct Pipe {
    UniqueHandle reader;
    UniqueHandle writer;
};

// Each call builds a new pipe name from the process id and a rising counter, so pipes never clash
// within one run. For example, the second call in process 1234 gets the name ending "-1234-2".
Pipe MakePipe(DWORD bufferSize) {
    static int counter = 0;
    const std::wstring name = L"\\\\.\\pipe\\fwu-overlapped-write-" +
                              std::to_wstring(::GetCurrentProcessId()) + L"-" +
                              std::to_wstring(++counter);
    Pipe pipe;
    // An inbound-only byte pipe with one instance and bufferSize as its inbound buffer. The tests
    // vary bufferSize so that a write either fits or cannot.
    pipe.reader.Reset(::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE,
                                         1, 0, bufferSize, 0, nullptr));
    // Opened with FILE_FLAG_OVERLAPPED, the kind of handle OverlappedWrite is tested on.
    pipe.writer.Reset(::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED, nullptr));
    return pipe;
}

TEST(OverlappedWrite, WritesTheWholeReport) {
    Pipe pipe = MakePipe(4096);
    ASSERT_TRUE(pipe.reader && pipe.writer) << LastErrorText();
    // The 65 bytes hold 0 through 64, so a dropped or reordered byte shows up in the comparison.
    std::vector<std::uint8_t> report(65);
    for (std::size_t i = 0; i < report.size(); ++i) report[i] = static_cast<std::uint8_t>(i);

    const WriteResult result = OverlappedWrite(pipe.writer.Get(), report, 1000ms);
    ASSERT_TRUE(result.ok) << result.error;

    std::vector<std::uint8_t> received(report.size());
    DWORD read = 0;
    // The 4096-byte buffer holds all 65 bytes, so the write finished before any read, and this
    // synchronous read then takes them all at once.
    ASSERT_TRUE(::ReadFile(pipe.reader.Get(), received.data(), static_cast<DWORD>(received.size()),
                           &read, nullptr));
    EXPECT_EQ(read, report.size());
    EXPECT_EQ(received, report);
}

TEST(OverlappedWrite, WriteNobodyTakesTimesOutAndIsCancelled) {
    Pipe pipe = MakePipe(64);
    ASSERT_TRUE(pipe.reader && pipe.writer) << LastErrorText();
    // 1 MiB against a 64-byte buffer that nobody reads, so the write cannot complete within 50 ms.
    const std::vector<std::uint8_t> tooMuch(1 << 20, 0xA5);  // far more than the pipe holds

    const WriteResult result = OverlappedWrite(pipe.writer.Get(), tooMuch, 50ms);
    EXPECT_FALSE(result.ok);
    // The message states the bound in milliseconds.
    EXPECT_EQ(result.error, "timed out after 50 ms");
    EXPECT_EQ(result.code, SystemErrorCode::kTimeout);
}

TEST(OverlappedWrite, FailedWriteCarriesTheSystemsReason) {
    Pipe pipe = MakePipe(4096);
    ASSERT_TRUE(pipe.reader && pipe.writer) << LastErrorText();
    // With the reader closed, the writer has no other end, so the write fails with a system error
    // instead of waiting.
    pipe.reader.Reset();  // the other end is gone
    const std::vector<std::uint8_t> report(65, 0);

    const WriteResult result = OverlappedWrite(pipe.writer.Get(), report, 1000ms);
    EXPECT_FALSE(result.ok);
    // Only the "(error " marker is checked, because the system's wording varies.
    EXPECT_NE(result.error.find("(error "), std::string::npos) << result.error;
    EXPECT_NE(result.code, SystemErrorCode::kNone);
}

TEST(ErrorText, GivesTheSystemsMessageAndTheNumber) {
    // ERROR_ACCESS_DENIED is 5 and " (error 5)" is 10 characters long. So the text must be longer
    // than 10 characters, which means a message comes first, and its last 10 characters must be
    // exactly that suffix.
    const std::string denied = ErrorText(ERROR_ACCESS_DENIED);  // wording differs by system
    EXPECT_GT(denied.size(), std::string(" (error 5)").size());
    EXPECT_EQ(denied.substr(denied.size() - 10), " (error 5)") << denied;
    // 0xDEAD is 57005 in decimal. The expected text is the bare number, with no message and no
    // parentheses.
    EXPECT_EQ(ErrorText(0xDEADu), "error 57005");
}

}  // namespace
}  // namespace fwu::win
