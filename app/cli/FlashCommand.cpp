// flash: the download flow of every program, for the device the dialog would choose, the one
// the command line chose (--device, --serial, --port), or every one (--all), as ChooseDevice
// decides; waiting for it first with --wait. The exit status is what the outcomes add up to
// (Outcomes.h).
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include <fmt/core.h>

#include "Commands.h"
#include "DeviceChoice.h"
#include "DeviceSource.h"
#include "DownloadMessages.h"
#include "EndRecordCheck.h"
#include "ExitCode.h"
#include "InterruptStop.h"
#include "JsonOutput.h"
#include "Messages.h"
#include "Platform.h"
#include "SignatureMessages.h"
#include "TerminalDownloadView.h"
#include "TrustOptions.h"
#include "UnitRunner.h"

namespace fwu::cli {

namespace {

using Clock = std::chrono::steady_clock;
using station::StopGrace;
using station::UnitRunner;

constexpr std::chrono::milliseconds kWaitPoll{250};
// Ctrl-C is looked at this often while waiting, so the wait ends at once.
constexpr std::chrono::milliseconds kInterruptSlice{25};

double Seconds(std::chrono::milliseconds duration) {
    return static_cast<double>(duration.count()) / 1000.0;
}

// Sleeps until `until`, waking early for Ctrl-C; false when interrupted.
bool SleepUntil(Clock::time_point until) {
    while (Clock::now() < until) {
        if (InterruptRequested()) return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(kInterruptSlice, until - Clock::now()));
    }
    return !InterruptRequested();
}

// "sim1 (serial SIM1, port 1-2)", to tell apart devices of one kind.
std::string Candidate(const InterfaceInfo& info) {
    return fmt::format("{} {} at {} (serial {}, port {})",
                       KindName(*KindOfInterface(info)), VidPid(info), info.path,
                       info.serialNumber.empty() ? "none" : Printable(info.serialNumber),
                       info.usbPort.empty() ? "unknown" : Printable(info.usbPort));
}

std::ptrdiff_t CountOf(const std::vector<DownloadOutcome>& devices, DownloadCode code) {
    return std::count_if(devices.begin(), devices.end(),
                         [&](const DownloadOutcome& outcome) { return outcome.code == code; });
}

class FlashSession {
public:
    FlashSession(const FlashOptions& options_, DeviceSource& source_, CDownloader& downloader_)
        : options(options_), source(source_), downloader(downloader_) {
        summary.file = options.file.file;
        summary.checksum = ChecksumText(downloader.GetChecksum());
        summary.signature = downloader.GetSignatureCheck();
    }

    int Run();
    // A stop gave up a download still blocked in a write: the process must end without
    // destroying the transport under it.
    bool Abandoned() const { return abandoned; }

private:
    bool Talkative() const { return !options.json && !options.quiet; }
    bool Chosen() const { return !options.selector.Empty() || options.all; }
    bool Wait();
    bool ReadyDevicePresent();
    // The devices the command line means, among `present`.
    DeviceChoice Choose(const std::vector<InterfaceInfo>& present) const;
    std::optional<std::vector<InterfaceInfo>> ChooseTargets();
    bool CheckNamedPath();
    int FlashFirst();
    void FlashEach(const std::vector<InterfaceInfo>& targets);
    void FlashAtOnce(const std::vector<InterfaceInfo>& targets);
    DownloadOutcome Flash(const std::string& path, bool showDevice);
    void CollectUnits(UnitRunner& runner, StopGrace& grace);
    void TellOutcome(const DownloadOutcome& outcome);
    void PrintResultLine(const DownloadOutcome& outcome) const;
    void TellNoDevice(const std::string& reason);
    int Status();
    int Finish();

    const FlashOptions& options;
    DeviceSource& source;
    CDownloader& downloader;
    FlashSummary summary;
    bool abandoned = false;
    // What ended the run before its devices could tell (no device, the wait interrupted, an
    // ambiguous choice); otherwise the devices' outcomes decide.
    std::optional<OverallResult> decided;
};

int FlashSession::Run() {
    if (Talkative()) {
        PrintOut(fmt::format("File:     {}\nChecksum: {}\n{}", options.file.file,
                             summary.checksum, SignatureLine(downloader.GetSignatureCheck())));
        std::fflush(stdout);
    }
    if (!source.CanReachDevices()) {
        PrintError("Can't open device!");
        DeviceSource::TellNoBackend();
        decided = OverallResult::kNoDevice;
        summary.reason = "this build has no HID backend";
        return Finish();
    }
    if (options.wait && !Wait()) return Finish();
    if (!Chosen()) return FlashFirst();
    const std::optional<std::vector<InterfaceInfo>> targets = ChooseTargets();
    if (!targets) return Finish();
    FlashEach(*targets);
    return Finish();
}

// --- Waiting and choosing ----------------------------------------------------------------

DeviceChoice FlashSession::Choose(const std::vector<InterfaceInfo>& present) const {
    return ChooseDevice(present, {options.selector, options.all},
                        ClaimsToHonour(downloader.GetSignatureCheck()));
}

bool FlashSession::ReadyDevicePresent() {
    const DeviceChoice choice = Choose(source.Transport().ListInterfaces().interfaces);
    return choice.code == ChoiceCode::kChosen &&
           std::any_of(choice.units.begin(), choice.units.end(), Usable);
}

bool FlashSession::Wait() {
    if (Talkative()) {
        const std::string which = options.selector.Empty()
                                      ? std::string()
                                      : " (" + options.selector.Describe() + ")";
        PrintOut(fmt::format("Waiting for a supported device{} (Ctrl-C to stop)...\n", which));
        std::fflush(stdout);
    }
    const bool forever = options.waitSeconds < 0;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(forever ? 0.0 : options.waitSeconds));
    while (!ReadyDevicePresent()) {
        const Clock::time_point next = Clock::now() + kWaitPoll;
        const bool last = !forever && next > deadline;
        if (!SleepUntil(last ? deadline : next)) {
            PrintError("interrupted while waiting for a device: nothing was flashed");
            decided = OverallResult::kInterrupted;
            summary.reason = "interrupted while waiting for a device";
            return false;
        }
        if (last && !ReadyDevicePresent()) {
            TellNoDevice(fmt::format("no supported device appeared within {} s", options.waitSeconds));
            return false;
        }
    }
    return true;
}

// --device names one interface: it must be present, and one of ours.
bool FlashSession::CheckNamedPath() {
    if (options.selector.path.empty()) return true;
    DeviceSelector byPath;
    byPath.path = options.selector.path;
    const std::vector<InterfaceInfo> found = Select(source.Transport().ListInterfaces().interfaces, byPath);
    std::string why;
    if (found.empty()) {
        why = fmt::format("no HID interface at {}", options.selector.path);
    } else if (!KindOfInterface(found.front())) {
        why = fmt::format("{} is {}, which is not a supported device", found.front().path,
                          VidPid(found.front()));
    } else {
        return true;
    }
    PrintError("{} (`firmware-update list` shows the supported devices attached)", why);
    decided = OverallResult::kNoDevice;
    summary.reason = why;
    return false;
}

// The supported devices the command line chose; nothing, after telling the user, when it
// chose none or (without --all) more than one.
std::optional<std::vector<InterfaceInfo>> FlashSession::ChooseTargets() {
    if (!CheckNamedPath()) return std::nullopt;
    const std::vector<InterfaceInfo> present = source.Transport().ListInterfaces().interfaces;
    const DeviceChoice choice = Choose(present);
    const std::vector<InterfaceInfo>& chosen = choice.units;
    if (choice.code == ChoiceCode::kNoDevice) {
        TellNoDevice({});
        return std::nullopt;
    }
    if (choice.code == ChoiceCode::kNoMatch) {
        const std::vector<InterfaceInfo> supported = SupportedOnly(present);
        PrintError("Can't open device!");
        PrintError("no supported device matches {}; present:", options.selector.Describe());
        for (const InterfaceInfo& info : supported) PrintAdvice("  " + Candidate(info) + "\n");
        decided = OverallResult::kNoDevice;
        summary.reason = "no supported device matches " + options.selector.Describe();
        return std::nullopt;
    }
    if (choice.code == ChoiceCode::kAmbiguous) {
        PrintError("{} supported devices match{}; nothing was flashed. Choose one with --serial, "
                   "--port or --device (or flash them all with --all):",
                   chosen.size(), options.selector.Empty() ? "" : " " + options.selector.Describe());
        for (const InterfaceInfo& info : chosen) PrintAdvice("  " + Candidate(info) + "\n");
        decided = OverallResult::kAmbiguous;
        summary.reason = fmt::format("{} supported devices match", chosen.size());
        return std::nullopt;
    }
    return chosen;
}

// --- Flashing ----------------------------------------------------------------------------

// One download on its worker thread: what the worker uses lives as long as the worker, which
// a stop may give up while it is blocked in a write.
struct FlashJob {
    FlashJob(CDownloader& downloader, ProgressDisplay::Mode mode, bool showDevice)
        : view(downloader, mode, showDevice) {}

    TerminalDownloadView view;
    DownloadRequest request;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    DownloadOutcome outcome;
};

// One run of the download flow, on a worker thread that Ctrl-C never reaches, while this
// thread only waits: the view stops the download between two reports, and a download that
// does not stop in time is given up.
DownloadOutcome FlashSession::Flash(const std::string& path, bool showDevice) {
    const ProgressDisplay::Mode mode =
        options.json ? ProgressDisplay::Mode::kNone : ProgressDisplay::ModeFor(options.quiet);
    auto job = std::make_shared<FlashJob>(downloader, mode, showDevice && Talkative());
    job->request.devicePath = path;
    job->request.checkReceived = [this](const DeviceIdentity& device) {
        return source.CheckReceived(device, downloader.GetImage());
    };
    if (InterruptRequested()) downloader.RequestStop();
    const Clock::time_point start = Clock::now();
    std::thread worker = StartWorkerThread([job, &loaded = downloader] {
        DownloadOutcome outcome = RunDownloadFlow(loaded, job->view, job->request);
        std::lock_guard lock(job->mutex);
        job->outcome = std::move(outcome);
        job->done = true;
        job->ended.notify_all();
    });
    StopGrace grace(InterruptStop(), station::SystemClock());
    std::unique_lock lock(job->mutex);
    while (!job->ended.wait_for(lock, kInterruptSlice, [&] { return job->done; })) {
        if (!grace.Over()) continue;
        worker.detach();
        abandoned = true;
        const std::optional<DeviceIdentity> device = job->view.SendingTo();
        DeviceIdentity chosen;
        chosen.path = path;
        const DownloadOutcome outcome = AbandonedOutcome(
            device.value_or(chosen), device.has_value(), downloader.GetReportsSent(),
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start));
        summary.devices.push_back(outcome);
        return outcome;
    }
    lock.unlock();
    worker.join();
    downloader.CloseDevice();
    if (job->outcome.code != DownloadCode::kNoDevice) summary.devices.push_back(job->outcome);
    return job->outcome;
}

int FlashSession::FlashFirst() {
    const DownloadOutcome outcome = Flash({}, true);
    if (outcome.code == DownloadCode::kNoDevice || outcome.code == DownloadCode::kCannotOpen) {
        TellNoDevice({});
    } else {
        TellOutcome(outcome);
    }
    return Finish();
}

void FlashSession::FlashEach(const std::vector<InterfaceInfo>& targets) {
    if (targets.size() == 1 && !options.all) {
        DownloadOutcome outcome = Flash(targets.front().path, true);
        if (outcome.code == DownloadCode::kNoDevice) {
            // Gone between the listing and the opening.
            outcome.code = DownloadCode::kCannotOpen;
            outcome.device = IdentityOf(targets.front());
            summary.devices.push_back(outcome);
        }
        TellOutcome(outcome);
    } else {
        FlashAtOnce(targets);
    }
    // Advice only for the devices that could not be opened in the end: not for one that
    // opened late, nor for one the user stopped while it waited to become openable.
    std::vector<InterfaceInfo> unopened;
    for (const InterfaceInfo& target : targets) {
        const bool failed = std::any_of(
            summary.devices.begin(), summary.devices.end(), [&](const DownloadOutcome& outcome) {
                return outcome.device.path == target.path &&
                       outcome.code == DownloadCode::kCannotOpen;
            });
        if (failed) unopened.push_back(target);
    }
    AdviseUnopenable(unopened);
}

// Every target at once, each with its own engine; a line per device as it ends.
void FlashSession::FlashAtOnce(const std::vector<InterfaceInfo>& targets) {
    UnitRunner runner(source.UnitServices(), downloader,
                      std::chrono::milliseconds(options.writeTimeoutMs));
    for (const InterfaceInfo& target : targets) runner.Start(target);
    StopGrace grace(InterruptStop(), station::SystemClock());
    do {
        CollectUnits(runner, grace);
    } while (runner.RunningCount() > 0);
    CollectUnits(runner, grace);
    abandoned = runner.Abandoned();
    // The JSON lists the devices in the order they were found, whatever order they ended in.
    const auto rank = [&](const DownloadOutcome& outcome) {
        return std::find_if(targets.begin(), targets.end(),
                            [&](const InterfaceInfo& t) { return t.path == outcome.device.path; }) -
               targets.begin();
    };
    std::stable_sort(summary.devices.begin(), summary.devices.end(),
                     [&](const DownloadOutcome& a, const DownloadOutcome& b) { return rank(a) < rank(b); });
}

void FlashSession::CollectUnits(UnitRunner& runner, StopGrace& grace) {
    if (InterruptRequested()) runner.StopAll();
    std::vector<DownloadOutcome> ended = runner.TakeFinished(kInterruptSlice);
    if (grace.Over()) {
        for (DownloadOutcome& outcome : runner.AbandonRunning()) ended.push_back(std::move(outcome));
    }
    for (const DownloadOutcome& outcome : ended) {
        summary.devices.push_back(outcome);
        PrintResultLine(outcome);
    }
}

void FlashSession::TellOutcome(const DownloadOutcome& outcome) {
    switch (outcome.code) {
        case DownloadCode::kSent:
            if (!options.json) PrintOut("Download successful!\n");
            break;
        case DownloadCode::kStopped: PrintError(InterruptedText(outcome)); break;
        case DownloadCode::kCannotOpen:
            PrintError("Can't open device! {}", outcome.reason);
            break;
        default: PrintError("Download error! {}", outcome.reason); break;
    }
}

void FlashSession::PrintResultLine(const DownloadOutcome& outcome) const {
    if (options.json) return;
    const DeviceIdentity& device = outcome.device;
    const std::string name = fmt::format("{}: {} {}", device.path,
                                         device.kind ? KindName(*device.kind) : "?",
                                         VidPid(device.vendorId, device.productId));
    switch (outcome.code) {
        case DownloadCode::kSent:
            PrintOut(fmt::format("{}: Download successful! ({:.1f} s)\n", name,
                                 Seconds(outcome.duration)));
            break;
        case DownloadCode::kStopped:
            PrintOut(fmt::format("{}: {}\n", name, InterruptedText(outcome)));
            break;
        case DownloadCode::kCannotOpen:
        case DownloadCode::kNoDevice:
            PrintOut(fmt::format("{}: Can't open device! {}\n", name, outcome.reason));
            break;
        default: PrintOut(fmt::format("{}: Download error! {}\n", name, outcome.reason)); break;
    }
    std::fflush(stdout);
}

// No device to flash: "Can't open device!", and why, on stderr. `reason` is said first
// when there is one beyond what the devices present tell.
void FlashSession::TellNoDevice(const std::string& reason) {
    const std::vector<InterfaceInfo> supported = source.SupportedInterfaces();
    std::string why = reason;
    if (why.empty()) {
        why = supported.empty() ? "no supported device is attached"
                                : "no supported device could be opened";
    }
    // One message: the dialog's words and why, then what to do about each unit present.
    PrintError("Can't open device! {}{}", why,
               supported.empty() ? " (`firmware-update list --all` shows every HID interface)" : "");
    if (!supported.empty()) ExplainNoDevice(supported);
    decided = OverallResult::kNoDevice;
    summary.reason = "Can't open device! " + why;
}

// --- The outcome -------------------------------------------------------------------------

// The exit status from what happened to every device; sets the summary's overall result.
int FlashSession::Status() {
    OutcomeTally tally;
    for (const DownloadOutcome& outcome : summary.devices) tally.Add(outcome);
    if (decided) {
        summary.result = *decided;
    } else if (tally.Total() == 0) {
        summary.result = OverallResult::kNoDevice;
    } else {
        summary.result = tally.Result();
    }
    return ExitCodeOf(summary.result);
}

// The exit status, and the JSON document when asked for.
int FlashSession::Finish() {
    const int status = Status();
    const std::vector<DownloadOutcome>& devices = summary.devices;
    if (options.all && status != kExitOk && !devices.empty()) {
        PrintError("{} of {} devices flashed", CountOf(devices, DownloadCode::kSent),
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
    if (options.watch) return RunStation(options, *source, downloader);
    // As the dialog does: the file first, then the device.
    if (const int status = LoadIntoDownloader(options.file, downloader); status != kExitOk) {
        return status;
    }
    WarnIfNoData(options.file, downloader.GetFileReport());
    WarnIfDropped(options.file, downloader.GetFileReport());
    // The flow's refusal of a file not read whole, said once before any waiting or device:
    // none would be flashed. A refused signature goes first, as in the flow.
    if (const std::optional<DownloadOutcome> refused =
            RefuseFileNotReadWhole(downloader.GetImageReport());
        refused && !downloader.GetSignatureCheck().Refused()) {
        PrintError("{} {}", kFailureMessage, refused->reason);
        if (options.json) {
            FlashSummary summary{options.file.file, ChecksumText(downloader.GetChecksum()),
                                 OverallResult::kNoEndRecord, refused->reason,
                                 downloader.GetSignatureCheck(), {}};
            PrintFlashJson(summary);
        }
        return kExitFileError;
    }
    FlashSession session(options, *source, downloader);
    const int status = session.Run();
    if (session.Abandoned()) EndProcessNow(status);
    return status;
}

}  // namespace fwu::cli
