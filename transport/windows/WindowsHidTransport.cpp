/*
 * Lists HID interfaces by their SetupAPI paths and describes each one, and opens a path for
 * writing as a WinHidConnection. Describe first tries a read/write open and records whether it
 * worked and why not. It then falls back to a query-only handle to read IDs, output report length,
 * device strings and the USB port. Its handle closes when it returns.
 */
#include "WindowsHidTransport.h"

#include <utility>

#include "WinHidEnumerate.h"
#include "WinHidIdentity.h"
#include "WinHidInterface.h"

namespace fwu::win {

namespace {

InterfaceInfo Describe(const std::string& path) {
    InterfaceInfo info;
    info.path = path;
    SystemError refused;
    UniqueHandle device = OpenForReadWrite(path, refused);
    // canOpen reflects only the read/write attempt; a query-only handle taken below does not
    // change it.
    info.canOpen = device.Valid();
    info.openError = std::move(refused.text);
    info.openErrorCode = refused.code;
    if (!device) device = OpenForQuery(path);
    // An interface that cannot be opened at all is listed with only its path and the reason the
    // read/write open failed.
    if (!device) return info;
    info.attributesKnown = QueryAttributes(device.Get(), info.attributes);
    HidCaps caps;
    info.capsKnown = QueryCaps(device.Get(), caps);
    if (info.capsKnown) info.outputReportByteLength = caps.outputReportByteLength;
    HidStrings strings = QueryHidStrings(device.Get());
    info.serialNumber = std::move(strings.serialNumber);
    info.manufacturer = std::move(strings.manufacturer);
    info.product = std::move(strings.product);
    // The port is looked up from the path through the configuration manager, not through the
    // handle.
    info.usbPort = QueryUsbPort(path);
    return info;
}

}  // namespace

WindowsHidTransport::WindowsHidTransport(TraceSink traceSink) : sink(std::move(traceSink)) {}

InterfaceList WindowsHidTransport::ListInterfaces() {
    InterfaceList list;
    const InterfacePaths found =
        ListInterfacePaths(HidInterfaceClass(), [this](std::string_view text) { Trace(text); });
    list.end = found.end;
    // Paths found before a cut are still described below, alongside the error.
    if (found.end == ListEnd::kNoList) list.error = "the system cannot list the HID interfaces";
    if (found.end == ListEnd::kCutShort) {
        list.error = "the system cannot tell the device path of a HID interface";
    }
    for (const std::string& path : found.paths) list.interfaces.push_back(Describe(path));
    return list;
}

OpenResult WindowsHidTransport::Open(const std::string& path) {
    SystemError refused;
    UniqueHandle device = OpenForReadWrite(path, refused);
    if (!device) return OpenResult::Failed(std::move(refused));
    OpenResult result;
    result.connection = std::make_unique<WinHidConnection>(std::move(device));
    return result;
}

void WindowsHidTransport::Trace(std::string_view text) {
    const std::string line(text);  // the debugger output takes a terminated string
    ::OutputDebugStringA(line.c_str());
    if (sink) sink(text);
}

}  // namespace fwu::win
