// list: the supported devices attached (and with --all every HID interface), one a line.
#include <algorithm>

#include <fmt/core.h>

#include "Commands.h"
#include "DeviceSource.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "Messages.h"

namespace fwu::cli {

namespace {

// "(not ours)" marks interfaces outside the table, which only --all shows.
std::string KindColumn(const InterfaceInfo& info) {
    const std::optional<DeviceKind> kind = KindOfInterface(info);
    return kind ? std::string(KindName(*kind)) : std::string("(not ours)");
}

std::string StatusColumn(const InterfaceInfo& info) {
    return info.canOpen ? std::string("can be opened") : "cannot be opened: " + info.openError;
}

// Text from the device, or "-" when it has none.
std::string Column(const std::string& text) { return text.empty() ? "-" : Printable(text); }

void PrintTable(const std::vector<InterfaceInfo>& interfaces) {
    // Widths are measured on the same text that is printed, so an empty serial or port counts as
    // the one-character "-".
    std::size_t pathWidth = 0;
    std::size_t serialWidth = 0;
    std::size_t portWidth = 0;
    for (const InterfaceInfo& info : interfaces) {
        pathWidth = std::max(pathWidth, info.path.size());
        serialWidth = std::max(serialWidth, Column(info.serialNumber).size());
        portWidth = std::max(portWidth, Column(info.usbPort).size());
    }
    for (const InterfaceInfo& info : interfaces) {
        // Kind padded to 12 and report length to 5; path, serial and port padded to their widest
        // value so the columns line up, with the status last and unpadded.
        fmt::print("{:<12}  {}  L={:<5}  {:<{}}  serial {:<{}}  port {:<{}}  {}\n",
                   KindColumn(info), VidPid(info), info.outputReportByteLength, info.path,
                   pathWidth, Column(info.serialNumber), serialWidth, Column(info.usbPort),
                   portWidth, StatusColumn(info));
    }
    // Flushed so the table comes out before any error or advice on stderr.
    std::fflush(stdout);
}

}  // namespace

int RunList(const ListOptions& options) {
    if (const std::string why = SimulationError(options.simulation); !why.empty()) {
        PrintError(why);
        return kExitUsage;
    }
    std::unique_ptr<DeviceSource> source = DeviceSource::Make(options.simulation, options.verbose);
    // Without a backend the user is told, and the listing still runs on whatever the transport
    // returns.
    if (!source->CanReachDevices()) DeviceSource::TellNoBackend();
    std::vector<InterfaceInfo> shown = source->Transport().ListInterfaces().interfaces;
    // Computed before filtering, so the message, advice and exit status depend on supported
    // devices alone, even when --all shows others.
    const std::vector<InterfaceInfo> supported = SupportedOnly(shown);
    if (!options.all) shown = supported;
    if (options.json) {
        PrintListJson(shown);
    } else {
        PrintTable(shown);
    }
    // Only said when devices can be reached, so a missing backend is not reported twice; the --all
    // hint is left out when --all was given.
    if (supported.empty() && source->CanReachDevices()) {
        PrintError("no supported device is attached{}",
                   options.all ? "" : " (`firmware-update list --all` shows every HID interface)");
    }
    AdviseUnopenable(supported);
    // kExitNoDevice whenever no supported device is attached, even when --all listed other
    // interfaces.
    return supported.empty() ? kExitNoDevice : kExitOk;
}

}  // namespace fwu::cli
