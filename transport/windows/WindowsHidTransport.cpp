#include "WindowsHidTransport.h"

#include <string>
#include <utility>

#include "WinHidConnection.h"
#include "WinHidEnumerate.h"
#include "WinHidOpen.h"
#include "WinHidQuery.h"

namespace fwu::win {

namespace {

// Far more interfaces than any machine has: a bound in case enumeration never ends.
constexpr int kMaxInterfaces = 4096;

InterfaceInfo Describe(const std::string& path) {
    InterfaceInfo info;
    info.path = path;
    UniqueHandle device = OpenForReadWrite(path, info.openError);
    info.canOpen = device.Valid();
    if (!device) device = OpenForQuery(path);
    if (!device) return info;
    info.attributesKnown = QueryAttributes(device.Get(), info.attributes);
    HidCaps caps;
    if (QueryCaps(device.Get(), caps)) info.outputReportByteLength = caps.outputReportByteLength;
    return info;
}

}  // namespace

WindowsHidTransport::WindowsHidTransport(Sink traceSink) : sink(std::move(traceSink)) {}

InterfaceLookup WindowsHidTransport::OpenInterface(int memberIndex) {
    InterfaceLookup lookup;
    PathLookup found = LookUpInterfacePath(HidInterfaceClass(), memberIndex);
    if (!found.found) {
        lookup.status = found.failure;
        return lookup;
    }
    lookup.path = std::move(found.path);
    UniqueHandle device = OpenForReadWrite(lookup.path, lookup.error);
    if (!device) {
        lookup.status = InterfaceStatus::kCannotOpen;
        return lookup;
    }
    lookup.status = InterfaceStatus::kOpened;
    lookup.connection = std::make_unique<WinHidConnection>(std::move(device));
    return lookup;
}

std::vector<InterfaceInfo> WindowsHidTransport::ListInterfaces() {
    std::vector<InterfaceInfo> interfaces;
    const GUID hidClass = HidInterfaceClass();
    for (int index = 0; index < kMaxInterfaces; ++index) {
        PathLookup found = LookUpInterfacePath(hidClass, index);
        if (found.found) {
            interfaces.push_back(Describe(found.path));
        } else if (found.failure == InterfaceStatus::kNoList ||
                   found.failure == InterfaceStatus::kEndOfList) {
            break;
        } else {
            InterfaceInfo unreadable;
            unreadable.openError = "the system cannot tell this interface's device path";
            interfaces.push_back(std::move(unreadable));
        }
    }
    return interfaces;
}

void WindowsHidTransport::Trace(std::string_view text) {
    const std::string line(text);  // the debugger output takes a terminated string
    ::OutputDebugStringA(line.c_str());
    if (sink) sink(text);
}

}  // namespace fwu::win
