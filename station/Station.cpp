#include "Station.h"

#include <algorithm>
#include <utility>

#include "DeviceChoice.h"
#include "RecordId.h"

namespace fwu::station {

namespace {

// How often the loop looks at ended units and at the stop source; and the longest time
// between two listings even when no change has been noticed.
constexpr std::chrono::milliseconds kTick{100};
constexpr std::chrono::milliseconds kRelistAtLeast{500};

// What tells a unit from the next one in the same node: the kernel reuses a freed node
// number at once, so a swap between two listings would otherwise look like the unit that
// was already flashed.
std::string UnitKey(const InterfaceInfo& device) {
    return device.path + '\n' + device.serialNumber + '\n' + device.usbPort;
}

Counts CountsOf(const OutcomeTally& tally) {
    Counts counts;
    counts.passed = tally.Count(DownloadCode::kSent);
    counts.stopped = tally.Count(DownloadCode::kStopped);
    counts.skipped = tally.Count(DownloadCode::kSkipped);
    // Every unit that neither passed nor was stopped or skipped: refused ones too.
    counts.failed = tally.Total() - counts.passed - counts.stopped - counts.skipped;
    return counts;
}

}  // namespace

Station::Station(StationSettings settings_, const CDownloader& loaded, UnitServices services,
                 DeviceChanges& changes_, StationObserver& observer_, RecordSink* record_)
    : settings(std::move(settings_)), transport(services.transport), stop(services.stop), clock(services.clock),
      changes(changes_), observer(observer_), record(record_),
      triage{settings.once, settings.noOlder, settings.checksum, settings.version},
      runner(WithTriage(std::move(services)), loaded, settings.writeTimeout) {}

UnitServices Station::WithTriage(UnitServices services) {
    if (triage.Any()) {
        services.triage = [this](const InterfaceInfo& device) { return TriageUnit(device); };
    }
    return services;
}

// A unit's thread: the log answers at once, the database within its short deadline.
std::optional<DownloadOutcome> Station::TriageUnit(const InterfaceInfo& device) {
    if (device.serialNumber.empty()) return std::nullopt;
    std::vector<PastFlash> past = history.OkFlashesOf(device.serialNumber);
    if (record) {
        if (std::optional<std::vector<PastFlash>> recorded = record->OkFlashesOf(device.serialNumber)) {
            past.insert(past.end(), recorded->begin(), recorded->end());
        }
    }
    return Triage(triage, device, past);
}

bool Station::OpenLog() {
    if (settings.logPath.empty()) return true;
    std::string error;
    if (log.Open(settings.logPath, error) && ReadHistory(error) &&
        journal.Open(settings.logPath, error) == JournalOpen::kOpen &&
        journal.Recover(log, recovered, error)) {
        return true;
    }
    observer.LogFailed({LogStage::kOpen, error});
    return false;
}

// With triage, what the log holds of earlier units. A log without the version column cannot
// tell which version a unit has, so no older refuses it rather than guess.
bool Station::ReadHistory(std::string& error) {
    if (!triage.Any()) return true;
    if (triage.noOlder && log.Columns() != LogColumns::kCurrent) {
        error = "it was begun without the version column, which --no-older needs; give a new "
                "log, and bring this one into the record with `record push`";
        return false;
    }
    return history.Read(settings.logPath, error);
}

bool Station::Stopping() const {
    return stop.StopAsked() || logBroken || (CountReached() && runner.RunningCount() == 0);
}

Summary Station::Run() {
    begun = OpenLog();
    if (begun) {
        observer.Began({!settings.logPath.empty(), log.HasReasonCode(),
                        log.Columns() >= LogColumns::kWithoutVersion,
                        log.Columns() == LogColumns::kCurrent});
        for (const UnitRecord& unit : recovered) {
            if (record) record->Add(unit);
            observer.UnitRecovered(unit);
        }
        Clock::SteadyTime listed{};
        bool changed = true;
        while (!Stopping()) {
            if (changed || clock.Now() - listed >= kRelistAtLeast) {
                StartNewUnits();
                listed = clock.Now();
            }
            Collect(std::chrono::milliseconds(0));
            changed = changes.WaitForChange(kTick);
        }
        DrainRunning();
    }
    Summary summary = Summarize();
    FinishRecord(summary);
    observer.Ended(summary);
    return summary;
}

// No new unit. After a stop the running ones stop between two reports; after a log failure
// or at the count they finish. Either way each is logged (or told unlogged) as it ends.
void Station::DrainRunning() {
    {
        std::lock_guard lock(seenMutex);
        seenDraining = true;
    }
    StopGrace grace(stop, clock);
    while (runner.RunningCount() > 0) {
        if (stop.StopAsked()) runner.StopAll();
        Collect(kTick);
        if (!grace.Over()) continue;
        for (const DownloadOutcome& outcome : runner.AbandonRunning()) Finish(outcome);
    }
    Collect(std::chrono::milliseconds(0));
}

void Station::StartNewUnits() {
    const InterfaceList listed = transport.ListInterfaces();
    // Every unit the selector matches: each is judged against the file's for: on its own.
    const std::vector<InterfaceInfo> present =
        ChooseDevice(listed.interfaces, {settings.selector, true}, {}).units;
    // A unit that has been unplugged may be flashed again when it comes back. Only a
    // complete listing tells that it is gone: one cut short misses units still plugged.
    if (listed.end == ListEnd::kComplete) std::erase_if(flashed, [&](const std::string& key) {
        return std::none_of(present.begin(), present.end(),
                            [&](const InterfaceInfo& info) { return UnitKey(info) == key; });
    });
    for (const InterfaceInfo& device : present) {
        if (CountReached() || stop.StopAsked()) return;
        if (flashed.count(UnitKey(device)) > 0 || runner.IsRunning(device.path)) continue;
        const std::string recordId = NewRecordId();
        if (!NoteStart(device, recordId)) return;
        recordIds[device.path] = recordId;
        flashed.insert(UnitKey(device));
        ++started;
        observer.UnitStarted({clock.WallNow(), device});
        runner.Start(device);
    }
}

bool Station::NoteStart(const InterfaceInfo& device, const std::string& recordId) {
    if (settings.logPath.empty()) return true;
    std::string error;
    if (journal.Note({recordId, clock.WallNow(), settings.file, settings.checksum,
                      settings.stationName, IdentityOf(device)},
                     error)) {
        return true;
    }
    logBroken = true;
    {
        std::lock_guard lock(seenMutex);
        seenLogBroken = true;
    }
    observer.LogFailed({LogStage::kJournal, error});
    return false;
}

void Station::Collect(std::chrono::milliseconds atMost) {
    for (const DownloadOutcome& outcome : runner.TakeFinished(atMost)) Finish(outcome);
}

// Logs and then tells one ended unit: the durable record first, since a view may be gone.
void Station::Finish(const DownloadOutcome& outcome) {
    UnitEnd end;
    const auto noted = recordIds.find(outcome.device.path);
    const std::string recordId = noted != recordIds.end() ? noted->second : NewRecordId();
    if (noted != recordIds.end()) recordIds.erase(noted);
    end.record = {clock.WallNow(), settings.file, settings.checksum, outcome,
                  settings.stationName, recordId, settings.version};
    end.logged = log.Append(end.record, end.logError);
    if (end.logged) history.Add(end.record);
    // An unlogged unit keeps its note: the next start logs it as unknown.
    if (end.logged) journal.Remove(recordId);
    tally.Add(outcome);
    if (!end.logged) ++unlogged;
    end.counts = CountsOf(tally);
    const bool breaksLog = !end.logged && !logBroken;
    logBroken = logBroken || breaksLog;
    {
        std::lock_guard lock(seenMutex);
        seenCounts = end.counts;
        seenLogBroken = logBroken;
    }
    if (end.logged && record) record->Add(end.record);
    observer.UnitEnded(end);
    if (breaksLog) observer.LogFailed({LogStage::kAppend, end.logError});
}

Summary Station::Summarize() const {
    Summary summary;
    summary.begun = begun;
    summary.counts = CountsOf(tally);
    summary.unlogged = unlogged;
    summary.logBroken = logBroken;
    summary.abandoned = runner.Abandoned();
    summary.result = tally.Result();
    summary.status = begun && !logBroken ? ExitStatusOf(summary.result) : ExitStatus::kFileError;
    return summary;
}

void Station::FinishRecord(Summary& summary) const {
    if (!record) return;
    bool leftRunning = false;
    summary.record = record->Finish(leftRunning);
    summary.abandoned = summary.abandoned || leftRunning;
}

StationSnapshot Station::Snapshot() const {
    StationSnapshot snapshot;
    snapshot.units = runner.Snapshot();
    if (record) snapshot.record = record->State();
    std::lock_guard lock(seenMutex);
    snapshot.counts = seenCounts;
    snapshot.logBroken = seenLogBroken;
    snapshot.stopping = seenDraining || stop.StopAsked();
    return snapshot;
}

}  // namespace fwu::station
