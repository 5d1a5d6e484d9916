// flash --watch: the production station. Every supported device (that --serial/--port
// choose) is flashed once as it is plugged in, several at once; a unit that stays plugged is
// not flashed again until it has been unplugged. One line per unit as it starts and ends
// (or a JSON object per unit with --json), one CSV line per finished unit in the log.
// Ctrl-C (and SIGTERM, SIGHUP, a closed stdout): no new unit starts, running units stop
// between two reports; a unit that has not sent its first report is left untouched.
// A log that can no longer be written: no new unit starts, the running ones finish, and
// every unit that could not be logged is told on stderr (and in its JSON object).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>

#include <fmt/core.h>

#include "Commands.h"
#include "DeviceChoice.h"
#include "DeviceSource.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "Messages.h"
#include "Platform.h"
#include "UnitLog.h"
#include "UnitRunner.h"

namespace fwu::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks at ended units and Ctrl-C; and the longest time between two
// listings even when no change has been noticed.
constexpr std::chrono::milliseconds kTick{100};
constexpr std::chrono::milliseconds kRelistAtLeast{500};

// What tells a unit from the next one in the same node: the kernel reuses a freed node
// number at once, so a swap between two listings would otherwise look like the unit that
// was already flashed.
std::string UnitKey(const InterfaceInfo& device) {
    return device.path + '\n' + device.serialNumber + '\n' + device.usbPort;
}

std::string Dash(const std::string& text) { return text.empty() ? "-" : Printable(text); }

std::string UnitName(const DeviceIdentity& device) {
    return fmt::format("port {}  serial {}  {}  {}", Dash(device.usbPort), Dash(device.serialNumber),
                       device.kind ? KindName(*device.kind) : "?", device.path);
}

std::string ResultWord(DownloadCode code) {
    switch (code) {
        case DownloadCode::kSent: return "passed";
        case DownloadCode::kStopped: return "STOPPED";
        case DownloadCode::kWrongDevice: return "REFUSED";
        default: return "FAILED";
    }
}

class Station {
public:
    Station(const FlashOptions& options_, DeviceSource& source_, const CDownloader& loaded_)
        : options(options_), source(source_),
          runner(source_, loaded_, std::chrono::milliseconds(options_.writeTimeoutMs)),
          checksum(ChecksumText(loaded_.GetChecksum())) {}

    int Run();
    // A stop gave up a unit still blocked in a write (see FlashSession::Abandoned).
    bool Abandoned() const { return runner.Abandoned(); }

private:
    bool OpenLog();
    bool CountReached() const { return options.count > 0 && started >= options.count; }
    void StartNewUnits();
    void Collect(std::chrono::milliseconds atMost);
    void TellStart(const InterfaceInfo& device) const;
    bool Finish(const DownloadOutcome& outcome);
    int Summary() const;
    int Passed() const { return tally.Count(DownloadCode::kSent); }
    // Every unit that neither passed nor was stopped: refused ones too.
    int Failed() const { return tally.Total() - Passed() - tally.Count(DownloadCode::kStopped); }

    const FlashOptions& options;
    DeviceSource& source;
    UnitRunner runner;
    UnitLog log;
    std::string checksum;
    std::set<std::string> flashed;  // UnitKey of the units done while they stay plugged
    int started = 0;
    OutcomeTally tally;
    int unlogged = 0;
    bool logBroken = false;
};

bool Station::OpenLog() {
    if (options.logPath.empty()) return true;
    std::string error;
    if (!log.Open(PathFromUtf8(options.logPath), error)) {
        PrintError("cannot write the log {}: {}; nothing was flashed", options.logPath, error);
        return false;
    }
    if (!log.HasReasonCode()) {
        PrintAdvice(fmt::format("{}: the log {} was begun without the reason_code column: its "
                                "new rows have none either; give a new log to get it.\n",
                                kProgramName, options.logPath));
    }
    return true;
}

int Station::Run() {
    if (!OpenLog()) return kExitFileError;
    if (!options.json && !options.quiet) {
        PrintOut(fmt::format("Station: {} (checksum {}); plug in the units, Ctrl-C to stop\n",
                             options.file.file, checksum));
    }
    std::unique_ptr<DeviceChanges> changes = source.WatchChanges();
    Clock::time_point listed{};
    bool changed = true;
    while (!InterruptRequested() && !logBroken && !(CountReached() && runner.RunningCount() == 0)) {
        if (changed || Clock::now() - listed >= kRelistAtLeast) {
            StartNewUnits();
            listed = Clock::now();
        }
        Collect(std::chrono::milliseconds(0));
        changed = changes->WaitForChange(kTick);
    }
    // No new unit. On Ctrl-C the running ones stop between two reports; after a log
    // failure they finish. Either way each is logged (or told unlogged) as it ends.
    StopGrace grace;
    while (runner.RunningCount() > 0) {
        if (InterruptRequested()) runner.StopAll();
        Collect(kTick);
        if (!grace.Over()) continue;
        for (const DownloadOutcome& outcome : runner.AbandonRunning()) {
            if (!Finish(outcome)) logBroken = true;
        }
    }
    Collect(std::chrono::milliseconds(0));
    return Summary();
}

void Station::StartNewUnits() {
    const InterfaceList listed = source.Transport().ListInterfaces();
    // Every unit the selector matches: each is judged against the file's for: on its own.
    const std::vector<InterfaceInfo> present =
        ChooseDevice(listed.interfaces, {options.selector, true}, {}).units;
    // A unit that has been unplugged may be flashed again when it comes back. Only a
    // complete listing tells that it is gone: one cut short misses units still plugged.
    if (listed.end == ListEnd::kComplete) std::erase_if(flashed, [&](const std::string& key) {
        return std::none_of(present.begin(), present.end(),
                            [&](const InterfaceInfo& info) { return UnitKey(info) == key; });
    });
    for (const InterfaceInfo& device : present) {
        if (CountReached() || InterruptRequested()) return;
        if (flashed.count(UnitKey(device)) > 0 || runner.IsRunning(device.path)) continue;
        flashed.insert(UnitKey(device));
        ++started;
        TellStart(device);
        runner.Start(device);
    }
}

void Station::Collect(std::chrono::milliseconds atMost) {
    for (const DownloadOutcome& outcome : runner.TakeFinished(atMost)) {
        if (!Finish(outcome)) logBroken = true;
    }
}

void Station::TellStart(const InterfaceInfo& device) const {
    if (options.json || options.quiet) return;
    PrintOut(fmt::format("{}  start   {}\n", IsoUtc(std::chrono::system_clock::now()),
                         UnitName(IdentityOf(device))));
}

// Logs and then tells one ended unit (the durable record first: the console may be gone);
// false when the log could not be written.
bool Station::Finish(const DownloadOutcome& outcome) {
    const UnitRecord record{std::chrono::system_clock::now(), options.file.file, checksum, outcome};
    std::string logError;
    const bool logged = log.Append(record, logError);
    tally.Add(outcome);
    if (options.json) {
        PrintUnitJson(record, logged ? std::string() : logError);
    } else {
        std::string line = fmt::format("{}  {:<7} {}  {:.1f} s", IsoUtc(record.finished),
                                       ResultWord(outcome.code), UnitName(outcome.device),
                                       static_cast<double>(outcome.duration.count()) / 1000.0);
        if (outcome.code != DownloadCode::kSent) line += ": " + Printable(outcome.reason);
        if (StdoutIsTerminal()) line += fmt::format("  [passed {}, failed {}]", Passed(), Failed());
        PrintOut(line + "\n");
    }
    if (logged) return true;
    ++unlogged;
    PrintError("{} ({}) is not in the log {}: {}{}", UnitName(outcome.device),
               DownloadCodeName(outcome.code), options.logPath, logError,
               logBroken ? "" : "; no new unit starts, the running ones finish");
    return false;
}

int Station::Summary() const {
    if (!options.json) {
        PrintError("station ended: {} passed, {} failed, {} stopped{}", Passed(), Failed(),
                   tally.Count(DownloadCode::kStopped),
                   unlogged > 0 ? fmt::format(", {} not in the log", unlogged) : "");
    }
    if (logBroken) return kExitFileError;
    return ExitCodeOf(tally.Result());
}

}  // namespace

int RunStation(const FlashOptions& options, DeviceSource& source, const CDownloader& loaded) {
    Station station(options, source, loaded);
    const int status = station.Run();
    if (station.Abandoned()) EndProcessNow(status);
    return status;
}

}  // namespace fwu::cli
