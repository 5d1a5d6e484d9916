/*
 * Sends one report with a single overlapped WriteFile and waits on an event for at most the given
 * time. A write that completes at once or within the wait is checked by Finished for a full byte
 * count. One still pending is cancelled by CancelAfterTimeout, which waits for the cancel to
 * settle.
 */
#include "WinOverlappedWrite.h"

#include <string>

#include "WinError.h"
#include "WinHandles.h"

namespace fwu::win {

namespace {

// Clamps the wait to a DWORD. Zero or negative returns at once, and anything at or above INFINITE
// becomes INFINITE - 1, so even a huge timeout ends; 2500 ms stays 2500.
DWORD WaitMilliseconds(std::chrono::milliseconds timeout) {
    const auto count = timeout.count();
    if (count <= 0) return 0;
    if (count >= static_cast<long long>(INFINITE)) return INFINITE - 1;
    return static_cast<DWORD>(count);
}

WriteResult FailedWith(SystemError error) {
    return WriteResult::Failed(error.code, std::move(error.text));
}

WriteResult Finished(HANDLE handle, OVERLAPPED& overlapped, DWORD expected) {
    DWORD written = 0;
    // No wait here, because the write has already completed, either synchronously or through the
    // signalled event.
    if (!::GetOverlappedResult(handle, &overlapped, &written, FALSE)) {
        return FailedWith(LastSystemError());
    }
    if (written != expected) {
        return WriteResult::Failed(SystemErrorCode::kOther,
                                   "short write: " + std::to_string(written) + " of " +
                                       std::to_string(expected) + " bytes");
    }
    return WriteResult::Ok();
}

WriteResult CancelAfterTimeout(HANDLE handle, OVERLAPPED& overlapped, DWORD expected,
                               DWORD waited) {
    ::CancelIo(handle);
    DWORD written = 0;
    // The write may have completed while it was being cancelled; then it counts.
    if (::GetOverlappedResult(handle, &overlapped, &written, TRUE) && written == expected) {
        return WriteResult::Ok();
    }
    return WriteResult::Failed(SystemErrorCode::kTimeout,
                               "timed out after " + std::to_string(waited) + " ms");
}

}  // namespace

WriteResult OverlappedWrite(HANDLE handle, std::span<const std::uint8_t> data,
                            std::chrono::milliseconds timeout) {
    if (data.size() > MAXDWORD) {
        return WriteResult::Failed(SystemErrorCode::kOther, "report too long");
    }
    const auto expected = static_cast<DWORD>(data.size());
    // Manual-reset, unsignalled and made for this call alone, so only this write can signal it.
    UniqueHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) {
        const SystemError error = LastSystemError();
        return WriteResult::Failed(error.code, "cannot create an event: " + error.text);
    }

    OVERLAPPED overlapped{};
    overlapped.hEvent = event.Get();
    if (!::WriteFile(handle, data.data(), expected, nullptr, &overlapped)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_IO_PENDING) return FailedWith(WinSystemError(error));
        const DWORD waited = WaitMilliseconds(timeout);
        if (::WaitForSingleObject(event.Get(), waited) != WAIT_OBJECT_0) {
            return CancelAfterTimeout(handle, overlapped, expected, waited);
        }
    }
    return Finished(handle, overlapped, expected);
}

}  // namespace fwu::win
