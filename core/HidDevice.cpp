/*
 * Finds and opens one HID interface and writes reports to it. Open, OpenPath and OpenInterface
 * each drop any held connection, then open candidates through OpenListed, which records refusals.
 * They check each candidate with ReadDescription and pass the chosen one to Keep, which stores the
 * connection and the interface record. The attributes and caps members are scratch shared by every
 * candidate, so they are left from the last interface examined. WriteRun forwards to the held
 * connection and keeps its failure text.
 */
#include "HidDevice.h"

#include <algorithm>
#include <utility>

namespace fwu {

namespace {

bool HasIds(const InterfaceInfo& info, std::uint16_t vendorId, std::uint16_t productId) {
    return info.attributesKnown && info.attributes.vendorId == vendorId &&
           info.attributes.productId == productId;
}

}  // namespace

CHidDevice::CHidDevice(HidTransport& transport_) : transport(transport_) {}

bool CHidDevice::Open(std::uint16_t vendorId, std::uint16_t productId, int index) {
    handle.reset();
    opened = {};
    unopenable.clear();
    const InterfaceList list = transport.ListInterfaces();
    if (list.end == ListEnd::kNoList) {
        transport.Trace("Can't find any device\n");
        return false;
    }
    // Counts only interfaces that opened and whose read IDs match. With index 1, the first such
    // interface is passed over (matches goes from 0 to 1) and the second is kept.
    int matches = 0;
    for (const InterfaceInfo& info : list.interfaces) {
        std::unique_ptr<HidConnection> connection = OpenListed(info, vendorId, productId);
        // A connection skipped here is destroyed at the end of the iteration, which closes it.
        if (!connection || !ReadDescription(*connection)) continue;
        // The IDs just read from the device decide, not the listed ones.
        if (attributes.vendorId != vendorId || attributes.productId != productId) continue;
        if (matches++ != index) continue;
        Keep(std::move(connection), info);
        return true;
    }
    // A listing cut short has been traced by the backend where it stopped.
    if (list.end == ListEnd::kComplete) transport.Trace("Request interface data error\n");
    // A listing cut short ends here without a trace of its own.
    return false;
}

bool CHidDevice::OpenPath(const std::string& path) {
    handle.reset();
    opened = {};
    unopenable.clear();
    openError.clear();
    openErrorCode = SystemErrorCode::kNone;
    const InterfaceList list = transport.ListInterfaces();
    const auto found = std::find_if(list.interfaces.begin(), list.interfaces.end(),
                                    [&](const InterfaceInfo& info) { return info.path == path; });
    pathPresent = found != list.interfaces.end();
    if (!pathPresent) {
        // When the listing failed entirely, its error says why, and openErrorCode stays kNone.
        openError = list.end == ListEnd::kNoList ? list.error : "the device is not present";
        return false;
    }
    return OpenInterface(*found);
}

bool CHidDevice::OpenInterface(const InterfaceInfo& info) {
    handle.reset();
    opened = {};
    unopenable.clear();
    openError.clear();
    std::unique_ptr<HidConnection> connection =
        OpenListed(info, info.attributes.vendorId, info.attributes.productId);
    if (!connection) return false;
    if (!ReadDescription(*connection)) {
        openError = "the device's attributes or capabilities cannot be read";
        openErrorCode = SystemErrorCode::kOther;
        return false;
    }
    // A node freed by one device may already be another's.
    if (info.attributesKnown && (attributes.vendorId != info.attributes.vendorId ||
                                 attributes.productId != info.attributes.productId)) {
        openError = "another device has taken its place";
        return false;
    }
    Keep(std::move(connection), info);
    return true;
}

std::unique_ptr<HidConnection> CHidDevice::OpenListed(const InterfaceInfo& info,
                                                      std::uint16_t vendorId,
                                                      std::uint16_t productId) {
    OpenResult result = transport.Open(info.path);
    if (result.connection) return std::move(result.connection);
    // The error is copied here before it is moved into the unopenable entry below.
    openError = result.error;
    openErrorCode = result.errorCode;
    if (HasIds(info, vendorId, productId)) {
        unopenable.push_back(info);
        unopenable.back().canOpen = false;
        unopenable.back().openError = std::move(result.error);
        unopenable.back().openErrorCode = result.errorCode;
    }
    return nullptr;
}

// The fields read just now replace the listed ones, so the record describes the interface as
// opened.
void CHidDevice::Keep(std::unique_ptr<HidConnection> connection, InterfaceInfo info) {
    handle = std::move(connection);
    opened = std::move(info);
    opened.attributes = attributes;
    opened.attributesKnown = true;
    opened.outputReportByteLength = caps.outputReportByteLength;
    opened.capsKnown = true;
    opened.canOpen = true;
    opened.openError.clear();
    opened.openErrorCode = SystemErrorCode::kNone;
    // Clears refusals left by candidates tried before this one.
    openError.clear();
    openErrorCode = SystemErrorCode::kNone;
}

bool CHidDevice::ReadDescription(HidConnection& connection) {
    // A record left over from the interface before must never make this one match.
    attributes = {};
    caps = {};
    // GetCaps runs only when GetAttributes succeeded.
    if (connection.GetAttributes(attributes) && connection.GetCaps(caps)) return true;
    // A read that failed midway may have filled part of a record, so both are cleared again.
    attributes = {};
    caps = {};
    return false;
}

// Leaves attributes, caps and unopenable as they were.
void CHidDevice::Close() {
    handle.reset();
    opened = {};
}

bool CHidDevice::IsOpen() const { return handle != nullptr; }

int CHidDevice::GetOutputReportByteLength() const { return caps.outputReportByteLength; }

RunResult CHidDevice::WriteRun(ReportRun& run) {
    if (!handle) {
        writeError = "no device is open";
        return {0, false, WriteResult::Failed(SystemErrorCode::kOther, writeError)};
    }
    RunResult result = handle->WriteRun(run, writeTimeout);
    // Empty after a run without a failed write.
    writeError = result.failure.error;
    return result;
}

}  // namespace fwu
