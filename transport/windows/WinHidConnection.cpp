/*
 * Wraps an opened device handle as a HidConnection: every call hands the handle to the shared
 * query and overlapped-write helpers, and the handle closes when the connection is destroyed.
 */
#include "WinHidConnection.h"

#include <utility>

#include "WinHidQuery.h"
#include "WinOverlappedWrite.h"

namespace fwu::win {

WinHidConnection::WinHidConnection(UniqueHandle handle) : device(std::move(handle)) {}

bool WinHidConnection::GetAttributes(HidAttributes& out) {
    return QueryAttributes(device.Get(), out);
}

bool WinHidConnection::GetCaps(HidCaps& out) { return QueryCaps(device.Get(), out); }

WriteResult WinHidConnection::Write(std::span<const std::uint8_t> report,
                                    std::chrono::milliseconds timeout) {
    return OverlappedWrite(device.Get(), report, timeout);
}

}  // namespace fwu::win
