// flash: the download sequence of the dialog, for one device, a chosen one or every one.
#include <algorithm>
#include <chrono>
#include <cstddef>

#include <fmt/core.h>

#include "Commands.h"
#include "DeviceSource.h"
#include "ExitCode.h"
#include "FlashDevice.h"
#include "FlashTargets.h"
#include "JsonOutput.h"
#include "Messages.h"
#include "Platform.h"

namespace fwu::cli {

namespace {

double Seconds(std::chrono::milliseconds duration) {
    return static_cast<double>(duration.count()) / 1000.0;
}

DeviceResult CannotOpen(const InterfaceInfo& info, std::string reason) {
    DeviceResult result;
    result.path = info.path;
    result.kind = KindOfInterface(info);
    result.vidPid = VidPid(info);
    result.reportLength = info.outputReportByteLength;
    result.outcome = Outcome::kCannotOpen;
    result.reason = std::move(reason);
    return result;
}

std::string InterruptedText(const DeviceResult& result) {
    if (result.reportsSent == 0) {
        return fmt::format("Download interrupted before the first report: {} was not changed",
                           result.path);
    }
    return fmt::format(
        "Download interrupted: {} holds a partial image ({} of {} reports sent) and "
        "must be flashed again",
        result.path, result.reportsSent, result.reportCount);
}

class FlashSession {
public:
    FlashSession(const FlashOptions& options_, DeviceSource& source_, CDownloader& downloader_)
        : options(options_), source(source_), downloader(downloader_) {
        summary.file = options.file.file;
        summary.checksum = ChecksumText(downloader.GetChecksum());
    }

    int Run();

private:
    bool Talkative() const { return !options.json && !options.quiet; }
    bool Wait();
    int FlashFirst();
    int FlashEvery();
    DeviceResult FlashOpenDevice();
    void PrintOutcome(const DeviceResult& result) const;
    void PrintResultLine(const DeviceResult& result) const;
    void TellNoDevice(const std::string& reason);
    int Finish();

    const FlashOptions& options;
    DeviceSource& source;
    CDownloader& downloader;
    FlashSummary summary;
};

int FlashSession::Run() {
    if (Talkative()) {
        fmt::print("File:     {}\nChecksum: {}\n", options.file.file, summary.checksum);
    }
    if (!source.CanReachDevices()) {
        PrintError("Can't open device!");
        DeviceSource::TellNoBackend();
        summary.result = "no_device";
        summary.reason = "this build has no HID backend";
        return Finish();
    }
    if (options.wait && !Wait()) return Finish();
    if (!options.device.empty()) {
        const std::optional<std::string> path = ResolveNode(source, options.device);
        if (!path) {
            summary.result = "no_device";
            summary.reason = "no supported device at " + options.device;
            return Finish();
        }
        source.Transport().SetPath(*path);
    }
    return options.all ? FlashEvery() : FlashFirst();
}

bool FlashSession::Wait() {
    if (Talkative()) {
        fmt::print("Waiting for {} (Ctrl-C to stop)...\n",
                   options.device.empty() ? std::string("a supported device") : options.device);
        std::fflush(stdout);
    }
    switch (WaitForDevice(source, options.device, options.waitSeconds)) {
        case WaitResult::kReady: return true;
        case WaitResult::kInterrupted:
            PrintError("interrupted while waiting for a device: nothing was flashed");
            summary.result = "interrupted";
            summary.reason = "interrupted while waiting for a device";
            return false;
        case WaitResult::kTimedOut: break;
    }
    TellNoDevice(fmt::format("no supported device appeared within {} s", options.waitSeconds));
    return false;
}

// No device to flash: "Can't open device!", and why, on stderr. `reason` is said first
// when there is one beyond what the devices present tell.
void FlashSession::TellNoDevice(const std::string& reason) {
    PrintError("Can't open device!");
    if (!reason.empty()) PrintError(reason);
    const std::vector<InterfaceInfo> supported = source.SupportedInterfaces();
    ExplainNoDevice(supported);
    for (const InterfaceInfo& info : supported) {
        if (!info.canOpen) summary.devices.push_back(CannotOpen(info, info.openError));
    }
    summary.result = "no_device";
    summary.reason = "Can't open device! ";
    if (!reason.empty()) {
        summary.reason += reason;
    } else {
        summary.reason += supported.empty() ? "no supported device is attached"
                                            : "no supported device could be opened";
    }
}

int FlashSession::FlashFirst() {
    downloader.FindDevice();
    if (!downloader.IsDeviceOpen()) {
        TellNoDevice({});
        return Finish();
    }
    const DeviceResult result = FlashOpenDevice();
    PrintOutcome(result);
    return Finish();
}

int FlashSession::FlashEvery() {
    const std::vector<InterfaceInfo> supported = source.SupportedInterfaces();
    if (supported.empty()) {
        TellNoDevice({});
        return Finish();
    }
    for (std::size_t index = 0; index < supported.size(); ++index) {
        const InterfaceInfo& info = supported[index];
        if (InterruptRequested()) {
            PrintError("stopped: {} more device(s) not flashed", supported.size() - index);
            break;
        }
        source.Transport().SetPath(info.path);
        downloader.FindDevice();
        if (!downloader.IsDeviceOpen()) {
            summary.devices.push_back(CannotOpen(
                info, info.canOpen ? "the device did not answer when opened" : info.openError));
        } else {
            FlashOpenDevice();
        }
        PrintResultLine(summary.devices.back());
    }
    source.Transport().SetPath({});
    AdviseUnopenable(supported);
    return Finish();
}

DeviceResult FlashSession::FlashOpenDevice() {
    const DeviceResult device = DescribeOpenDevice(downloader);
    if (Talkative()) {
        fmt::print("Device:   {} {}, report length {}, {}\n", KindName(*device.kind), device.vidPid,
                   device.reportLength, device.path);
        std::fflush(stdout);
    }
    const ProgressDisplay::Mode mode =
        options.json ? ProgressDisplay::Mode::kNone : ProgressDisplay::ModeFor(options.quiet);
    DeviceResult result = DownloadToOpenDevice(downloader, source, mode);
    downloader.CloseDevice();
    summary.devices.push_back(result);
    return result;
}

void FlashSession::PrintOutcome(const DeviceResult& result) const {
    switch (result.outcome) {
        case Outcome::kSucceeded:
            if (!options.json) fmt::print("Download successful!\n");
            break;
        case Outcome::kInterrupted: PrintError(InterruptedText(result)); break;
        case Outcome::kFailed:
        case Outcome::kCannotOpen: PrintError("Download error! {}", result.reason); break;
    }
}

void FlashSession::PrintResultLine(const DeviceResult& result) const {
    if (options.json) return;
    const std::string device = fmt::format(
        "{}: {} {}", result.path, result.kind ? KindName(*result.kind) : "?", result.vidPid);
    switch (result.outcome) {
        case Outcome::kSucceeded:
            fmt::print("{}: Download successful! ({:.1f} s)\n", device, Seconds(result.duration));
            break;
        case Outcome::kFailed: fmt::print("{}: Download error! {}\n", device, result.reason); break;
        case Outcome::kCannotOpen:
            fmt::print("{}: Can't open device! {}\n", device, result.reason);
            break;
        case Outcome::kInterrupted: fmt::print("{}: {}\n", device, InterruptedText(result)); break;
    }
    std::fflush(stdout);
}

std::ptrdiff_t CountOf(const std::vector<DeviceResult>& devices, Outcome outcome) {
    return std::count_if(devices.begin(), devices.end(),
                         [&](const DeviceResult& result) { return result.outcome == outcome; });
}

// The exit status from what happened to every device; sets the summary's overall result.
int OverallStatus(FlashSummary& summary) {
    const std::vector<DeviceResult>& devices = summary.devices;
    const auto all = static_cast<std::ptrdiff_t>(devices.size());
    if (summary.result == "interrupted" || CountOf(devices, Outcome::kInterrupted) > 0) {
        summary.result = "interrupted";
        return kExitInterrupted;
    }
    if (summary.result == "no_device" || CountOf(devices, Outcome::kCannotOpen) == all) {
        summary.result = "no_device";
        return kExitNoDevice;
    }
    if (CountOf(devices, Outcome::kSucceeded) == all) {
        summary.result = "ok";
        return kExitOk;
    }
    summary.result = "error";
    return kExitDownloadFailed;
}

// The exit status, and the JSON document when asked for.
int FlashSession::Finish() {
    const int status = OverallStatus(summary);
    const std::vector<DeviceResult>& devices = summary.devices;
    if (options.all && status != kExitOk && !devices.empty()) {
        PrintError("{} of {} devices flashed", CountOf(devices, Outcome::kSucceeded),
                   devices.size());
    }
    if (summary.reason.empty() && status != kExitOk && devices.size() == 1) {
        summary.reason = devices.front().reason;
    }
    if (options.json) PrintFlashJson(summary);
    return status;
}

}  // namespace

int RunFlash(const FlashOptions& options) {
    InterruptGuard interrupts;
    if (const std::string why = SimulationError(options.simulation); !why.empty()) {
        PrintError(why);
        return kExitUsage;
    }
    std::unique_ptr<DeviceSource> source = DeviceSource::Make(options.simulation, options.verbose);
    CDownloader downloader(source->Transport());
    downloader.SetWriteTimeout(std::chrono::milliseconds(options.writeTimeoutMs));
    // As the dialog does: the file first, then the device.
    if (!LoadIntoDownloader(options.file, downloader)) return kExitFileError;
    WarnIfNoData(options.file, downloader.GetFileReport());

    FlashSession session(options, *source, downloader);
    return session.Run();
}

}  // namespace fwu::cli
