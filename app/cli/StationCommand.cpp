// flash --watch: the production station (Station.h) shown in the terminal. One line per unit
// as it starts and ends (or a JSON object per unit with --json), the log's failures and the
// summary on stderr. Ctrl-C (and SIGTERM, SIGHUP, a closed stdout) is the station's stop.
#include <memory>
#include <optional>

#include <fmt/core.h>

#include "Commands.h"
#include "DeviceSource.h"
#include "DownloadMessages.h"
#include "ExitCode.h"
#include "HostName.h"
#include "JsonOutput.h"
#include "Messages.h"
#include "Platform.h"
#include "Station.h"
#include "StationFile.h"
#include "StationRecordWords.h"
#include "TrustOptions.h"
#include "UnitResult.h"
#include "UnitTriage.h"

namespace fwu::cli {

namespace {

// An empty field prints as "-" so a unit line keeps the same number of words; any other text goes
// through Printable first.
std::string Dash(const std::string& text) { return text.empty() ? "-" : Printable(text); }

std::string UnitName(const DeviceIdentity& device) {
    // Port, serial, kind, then path, two spaces apart. Example: port "", serial "A1", no kind and
    // path "sim0" give "port -  serial A1  ?  sim0".
    return fmt::format("port {}  serial {}  {}  {}", Dash(device.usbPort), Dash(device.serialNumber),
                       device.kind ? KindName(*device.kind) : "?", device.path);
}

std::string ResultWord(station::UnitResult result) {
    // Failures are in capitals and passed or skipped are in lower case, so a failed unit stands
    // out in a scrolling terminal.
    switch (result) {
        case station::UnitResult::kPassed: return "passed";
        case station::UnitResult::kStopped: return "STOPPED";
        case station::UnitResult::kRefused: return "REFUSED";
        case station::UnitResult::kFailed: return "FAILED";
        case station::UnitResult::kSkipped: return "skipped";
    }
    // Reached only for a value outside the enumerators, which is then shown as a failure.
    return "FAILED";
}

// The station's observer for the terminal. Unit lines go to stdout unless --json or --quiet is
// given, and errors and advice go to stderr either way. logBroken records that LogFailed has
// already come, so only the first unlogged unit gets the sentence about new units not starting.
class TerminalStationView : public station::StationObserver {
public:
    TerminalStationView(const FlashOptions& options_, std::string checksum_)
        : options(options_), checksum(std::move(checksum_)) {}

    void Began(const station::Beginning& beginning) override;
    void UnitStarted(const station::UnitStart& start) override;
    void UnitRecovered(const station::UnitRecord& unit) override;
    void UnitEnded(const station::UnitEnd& end) override;
    void LogFailed(const station::LogFailure& failure) override;
    void Ended(const station::Summary& summary) override;

private:
    // Only the per-unit and start lines depend on this. The log advice in Began, the error lines
    // and the summary ignore it.
    bool Talkative() const { return !options.json && !options.quiet; }
    void PrintEndLine(const station::UnitEnd& end) const;

    // Held by reference, so the FlashOptions must outlive the view; RunStation's caller owns them
    // for the whole run.
    const FlashOptions& options;
    const std::string checksum;
    bool logBroken = false;
};

void TerminalStationView::Began(const station::Beginning& beginning) {
    // This check comes before the Talkative check, so a kept log without the reason_code column is
    // reported even with --json or --quiet.
    if (beginning.logKept && !beginning.logHasReasonCode) {
        PrintAdvice(fmt::format("{}: the log {} was begun without the reason_code column: its "
                                "new rows have none either; give a new log to get it.\n",
                                kProgramName, options.logPath));
    }
    if (!Talkative()) return;
    PrintOut(fmt::format("Station: {} (checksum {}); plug in the units, Ctrl-C to stop\n",
                         options.file.file, checksum));
}

void TerminalStationView::UnitStarted(const station::UnitStart& start) {
    if (!Talkative()) return;
    PrintOut(fmt::format("{}  start   {}\n", station::IsoUtc(start.time),
                         UnitName(IdentityOf(start.device))));
}

void TerminalStationView::UnitRecovered(const station::UnitRecord& unit) {
    if (!Talkative()) return;
    PrintOut(fmt::format("{}  UNKNOWN {}: {} (logged now)\n", station::IsoUtc(unit.finished),
                         UnitName(unit.outcome.device), unit.outcome.reason));
}

void TerminalStationView::UnitEnded(const station::UnitEnd& end) {
    const DownloadOutcome& outcome = end.record.outcome;
    if (options.json) {
        // The JSON object carries the log error only when the unit missed the log; a logged unit
        // gets an empty string.
        PrintUnitJson(end.record, end.logged ? std::string() : end.logError);
    } else {
        PrintEndLine(end);
    }
    // A logged unit needs nothing more; an unlogged one also gets an error line on stderr,
    // whatever the output mode.
    if (end.logged) return;
    // The first unit the log cannot take says what follows; LogFailed comes right after it.
    PrintError("{} ({}) is not in the log {}: {}{}", UnitName(outcome.device),
               DownloadCodeName(outcome.code), options.logPath, end.logError,
               logBroken ? "" : "; no new unit starts, the running ones finish");
}

void TerminalStationView::PrintEndLine(const station::UnitEnd& end) const {
    const DownloadOutcome& outcome = end.record.outcome;
    const station::UnitResult result = station::ResultOf(outcome.code);
    // The result word is padded to 7 columns, the width of "STOPPED", so the unit names line up.
    // The duration is in milliseconds and is shown in seconds with one decimal: 12345 ms gives
    // "12.3 s".
    std::string line = fmt::format("{}  {:<7} {}  {:.1f} s", station::IsoUtc(end.record.finished),
                                   ResultWord(result), UnitName(outcome.device),
                                   static_cast<double>(outcome.duration.count()) / 1000.0);
    // Only a unit that did not pass shows its reason, passed through Printable.
    if (result != station::UnitResult::kPassed) line += ": " + Printable(outcome.reason);
    // The running tallies are added only on a terminal, which keeps redirected output one plain
    // record per line.
    if (StdoutIsTerminal()) {
        line += fmt::format("  [passed {}, failed {}]", end.counts.passed, end.counts.failed);
    }
    PrintOut(line + "\n");
}

void TerminalStationView::LogFailed(const station::LogFailure& failure) {
    // This is set for every stage, so later unlogged units drop the "no new unit starts" sentence
    // from UnitEnded.
    logBroken = true;
    if (failure.stage == station::LogStage::kJournal) {
        PrintError("cannot note a unit's start beside the log {}: {}; no new unit starts, the "
                   "running ones finish", options.logPath, failure.error);
    }
    // Only a failure to open the log happens before any unit, hence "nothing was flashed". Any
    // stage other than the journal or open prints nothing here and is told per unit in UnitEnded.
    if (failure.stage != station::LogStage::kOpen) return;
    PrintError("cannot write the log {}: {}; nothing was flashed", options.logPath, failure.error);
}

void TerminalStationView::Ended(const station::Summary& summary) {
    // The summary goes to stderr only if the station began and JSON is off; the skipped and
    // unlogged parts appear only when nonzero. Example: 3 passed, 1 failed, 0 stopped, 0 skipped
    // and 0 unlogged print "station ended: 3 passed, 1 failed, 0 stopped".
    if (summary.begun && !options.json) {
        PrintError("station ended: {} passed, {} failed, {} stopped{}{}", summary.counts.passed,
                   summary.counts.failed, summary.counts.stopped,
                   summary.counts.skipped > 0
                       ? fmt::format(", {} skipped", summary.counts.skipped)
                       : "",
                   summary.unlogged > 0 ? fmt::format(", {} not in the log", summary.unlogged)
                                        : "");
    }
    // The record's end is printed in every output mode, before the JSON summary.
    if (summary.record) PrintRecordEnd(*summary.record, options.logPath);
    if (options.json) PrintStationSummaryJson(summary);
}

// The station's settings come from the command line and the checked file. logPath stays empty
// without --log, and CheckTriage and OpenStationRecord both read that as "no log".
station::StationSettings SettingsOf(const FlashOptions& options, const station::FileCheck& file) {
    station::StationSettings settings;
    settings.file = options.file.file;
    settings.checksum = file.checksum;
    settings.stationName = station::StationName(options.stationName);
    settings.selector = options.selector;
    settings.count = options.count;
    if (!options.logPath.empty()) settings.logPath = PathFromUtf8(options.logPath);
    settings.writeTimeout = std::chrono::milliseconds(options.writeTimeoutMs);
    settings.version = file.version;
    settings.once = options.once;
    settings.noOlder = options.noOlder;
    return settings;
}

// The station's rules for leaving units alone, as the station library judges them.
int CheckTriage(const FlashOptions& options, const station::StationSettings& settings) {
    // Only the presence of a log is passed, not its path: --once and --no-older need a log, and
    // --no-older also needs the file's version.
    switch (station::CheckTriage({settings.once, settings.noOlder, settings.checksum,
                                  settings.version},
                                 !settings.logPath.empty())) {
        case station::TriageRefusal::kNone: return kExitOk;
        case station::TriageRefusal::kNoLog:
            PrintError("--once and --no-older require --log");
            return kExitUsage;
        case station::TriageRefusal::kNoVersion:
            PrintError("{} {}: --no-older compares versions, and this file has no version of a "
                       "good signature; sign it with a version: word, or leave out --no-older",
                       kFailureMessage, options.file.file);
            // A file without a signed version is refused with the refused status rather than the
            // usage status, since the options themselves are well formed.
            return static_cast<int>(ExitStatus::kRefused);
    }
    // Reached only for a refusal outside the enumerators; it is treated as a usage error.
    return kExitUsage;
}

// Loads the file and says why no station starts on it (every unit would fail alike), once,
// before the first unit is plugged in; nothing when it is fit.
std::optional<station::FileCheck> PrepareFile(const FlashOptions& options,
                                              CDownloader& downloader) {
    // Returns no check only when the trust policy cannot be built, and MakeTrustPolicy has already
    // said why then. An unloaded or unfit check is returned for RunStation to turn into its
    // status.
    station::FileInputs inputs;
    if (!MakeTrustPolicy(options.file, inputs.policy)) return std::nullopt;
    inputs.file = PathFromUtf8(options.file.file);
    // Without --format the form is left unset, for the station library to choose.
    if (!options.file.format.empty()) {
        inputs.form = FormatOf(options.file) == FileFormat::kBin ? FileForm::kBin : FileForm::kHex;
    }
    if (!options.file.signature.empty()) inputs.signature = PathFromUtf8(options.file.signature);
    station::FileCheck check = station::PrepareFile(downloader, std::move(inputs));
    if (!check.Loaded()) {
        if (!check.problem.empty()) PrintError(check.problem);
        // The advice names the other format from the one that was tried: a file that failed as bin
        // is pointed to hex.
        if (check.verdict == station::FileVerdict::kWrongForm) {
            PrintAdvice(check.form == FileForm::kBin
                            ? "Give --format hex to read it as Intel HEX.\n"
                            : "Give --format bin to read it as a raw image.\n");
        }
        return check;
    }
    // The data warnings come only once the file has loaded, and before the fitness verdict.
    WarnIfNoData(options.file, downloader.GetFileReport());
    WarnIfDropped(options.file, downloader.GetFileReport());
    if (!check.Fit()) PrintError("{} {}", kFailureMessage, check.problem);
    return check;
}

}  // namespace

// The steps run in order: file, settings, triage rules, record, then the station. Each step before
// Station::Run returns its exit code before any unit is watched or flashed.
int RunStation(const FlashOptions& options, DeviceSource& source, CDownloader& downloader) {
    const std::optional<station::FileCheck> file = PrepareFile(options, downloader);
    if (!file) return kExitFileError;
    // An unfit file ends the run with the file check's own status as the exit code.
    if (!file->Fit()) return static_cast<int>(file->status);
    station::StationSettings settings = SettingsOf(options, *file);
    if (const int exit = CheckTriage(options, settings); exit != kExitOk) return exit;
    // This stays null without --record, and the station then gets a null record sink through
    // get().
    std::unique_ptr<station::RecordSink> record;
    if (const int exit = OpenStationRecord(options, settings, downloader, record);
        exit != kExitOk) {
        return exit;
    }
    // The view and the change source are declared before the station, so both outlive it: locals
    // are destroyed in reverse order.
    TerminalStationView view(options, settings.checksum);
    const std::unique_ptr<DeviceChanges> changes = source.WatchChanges();
    station::Station station(std::move(settings), downloader, source.UnitServices(), *changes,
                             view, record.get());
    const station::Summary summary = station.Run();
    const int status = static_cast<int>(summary.status);
    // A worker given up in a write still uses the transport, a record worker still in libpq
    // its libraries: nothing may be destroyed.
    if (summary.abandoned) EndProcessNow(status);
    return status;
}

}  // namespace fwu::cli
