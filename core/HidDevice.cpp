#include "HidDevice.h"

#include <span>
#include <utility>

namespace fwu {

namespace {

// The device layer's trace for each way a lookup ends the enumeration.
const char* TraceFor(InterfaceStatus status) {
    switch (status) {
        case InterfaceStatus::kNoList: return "Can't find any device\n";
        case InterfaceStatus::kEndOfList: return "Request interface data error\n";
        case InterfaceStatus::kDetailSizeFailed: return "Request size of symbolic link name error\n";
        case InterfaceStatus::kDetailFailed: return "Request symbolic link name error\n";
        case InterfaceStatus::kCannotOpen:
        case InterfaceStatus::kOpened: break;
    }
    return nullptr;
}

// Every status except these two ends the walk over the enumeration.
bool EndsEnumeration(InterfaceStatus status) {
    return status != InterfaceStatus::kCannotOpen && status != InterfaceStatus::kOpened;
}

}  // namespace

InterfaceLookup OpenHidInterface(HidTransport& transport, int memberIndex) {
    InterfaceLookup lookup = transport.OpenInterface(memberIndex);
    if (const char* trace = TraceFor(lookup.status)) transport.Trace(trace);
    return lookup;
}

CHidDevice::CHidDevice(HidTransport& transport_) : transport(transport_) {}

CHidDevice::~CHidDevice() {
    if (closed == 0) Close();
}

bool CHidDevice::Open(std::uint16_t vendorId, std::uint16_t productId, int index) {
    handle.reset();
    path.clear();
    int matches = 0;
    for (int member = 0;; ++member) {
        InterfaceLookup lookup = OpenHidInterface(transport, member);
        if (EndsEnumeration(lookup.status)) return false;
        if (lookup.status == InterfaceStatus::kCannotOpen) continue;
        if (!ReadDescription(*lookup.connection)) continue;
        if (attributes.vendorId != vendorId || attributes.productId != productId) continue;
        if (matches++ != index) continue;
        handle = std::move(lookup.connection);
        path = std::move(lookup.path);
        closed = 0;
        return true;
    }
}

bool CHidDevice::ReadDescription(HidConnection& connection) {
    // A record left over from the interface before must never make this one match.
    attributes = {};
    caps = {};
    if (connection.GetAttributes(attributes) && connection.GetCaps(caps)) return true;
    attributes = {};
    caps = {};
    return false;
}

void CHidDevice::Close() {
    handle.reset();
    path.clear();
    closed = 1;
}

bool CHidDevice::IsOpen() const { return handle != nullptr; }

int CHidDevice::GetOutputReportByteLength() const { return caps.outputReportByteLength; }

bool CHidDevice::Write(const std::uint8_t* buffer, std::size_t length) {
    if (!handle) {
        writeError = "no device is open";
        return false;
    }
    WriteResult result = handle->Write(std::span<const std::uint8_t>(buffer, length), writeTimeout);
    writeError = std::move(result.error);
    return result.ok;
}

}  // namespace fwu
