// A write with a time limit, on a handle opened with FILE_FLAG_OVERLAPPED.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "HidTransport.h"
#include "WinHidApi.h"

namespace fwu::win {

// Writes all of `data` in one WriteFile and waits at most `timeout` for it to complete.
// A write still pending then is cancelled (and waited for, so nothing refers to this call's
// buffers afterwards) and reported as timed out. Fewer bytes written than asked is a failure.
WriteResult OverlappedWrite(HANDLE handle, std::span<const std::uint8_t> data,
                            std::chrono::milliseconds timeout);

}  // namespace fwu::win
