/*
 * Opens a HID interface by its device path, reads its IDs and output report length, and wraps a
 * read/write handle in a connection. OpenForReadWrite's overlapped handle moves into
 * WinHidConnection, whose Write passes it to OverlappedWrite with a time limit; OpenForQuery's
 * handle without access rights is enough for both queries.
 */
#include "WinHidInterface.h"

#include <utility>

#include "WinError.h"
#include "WinOverlappedWrite.h"

namespace fwu::win {

namespace {

// Sharing every mode lets this open succeed while other programs hold the device, and lets them
// open it afterwards.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

UniqueHandle OpenForReadWrite(const std::string& path, SystemError& error) {
    UniqueHandle handle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    // A valid handle clears `error`, so a reused SystemError never carries a stale reason.
    error = handle ? SystemError{} : LastSystemError();
    return handle;
}

UniqueHandle OpenForQuery(const std::string& path) {
    return UniqueHandle(
        ::CreateFileA(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr));
}

bool QueryAttributes(HANDLE device, HidAttributes& out) {
    HIDD_ATTRIBUTES attributes{};
    // HidD_GetAttributes needs Size set to the structure's size before the call.
    attributes.Size = sizeof attributes;
    if (!::HidD_GetAttributes(device, &attributes)) return false;
    out.vendorId = attributes.VendorID;
    out.productId = attributes.ProductID;
    out.versionNumber = attributes.VersionNumber;
    return true;
}

bool QueryCaps(HANDLE device, HidCaps& out) {
    PHIDP_PREPARSED_DATA raw = nullptr;
    if (!::HidD_GetPreparsedData(device, &raw)) return false;
    // Owned from here on, so the preparsed data are freed both when HidP_GetCaps fails and on
    // success.
    UniquePreparsedData preparsed(raw);
    HIDP_CAPS caps{};
    if (::HidP_GetCaps(preparsed.Get(), &caps) != HIDP_STATUS_SUCCESS) return false;
    out.outputReportByteLength = caps.OutputReportByteLength;
    return true;
}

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
