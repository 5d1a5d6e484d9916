// What the station tells the program that runs it: events, through a StationObserver, as they
// happen; and what its running units are doing now, through Station::Snapshot() for a view
// that polls.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "DeviceIdentity.h"
#include "DownloadFlow.h"
#include "HidTransport.h"
#include "Outcomes.h"
#include "RecordSink.h"
#include "StationInputs.h"
#include "UnitLog.h"

namespace fwu::station {

// The units that have ended, by what they came to: a refused unit counts as failed.
struct Counts {
    int passed = 0;
    int failed = 0;
    int stopped = 0;
    int skipped = 0;  // not flashed: they had the file already (StationSettings::triage)
};

// The log is open (or none was asked for); no unit has started yet.
struct Beginning {
    bool logKept = false;  // a log was asked for and is open
    // False for a log begun without the reason_code column, whose new rows have none.
    bool logHasReasonCode = true;
    // False for a log begun without the station and record_id columns.
    bool logHasRecordId = true;
    // False for a log begun without the version column.
    bool logHasVersion = true;
};

struct UnitStart {
    Clock::WallTime time;
    InterfaceInfo device;  // as listed; IdentityOf gives the identity a view shows
};

struct UnitEnd {
    UnitRecord record;  // what the log holds of it (or would, had it taken it)
    bool logged = true;  // in the log, or no log is kept
    std::string logError;  // the system's reason, when it is not in the log
    Counts counts;  // every unit ended so far, this one included
};

enum class LogStage {
    kOpen,    // the log could not be opened or begun: nothing was flashed
    kAppend,  // a unit's row could not be written: no new unit starts, the running ones finish
    // A unit's start could not be noted in the log's journal: neither it nor a new unit
    // starts, the running ones finish.
    kJournal,
};

struct LogFailure {
    LogStage stage = LogStage::kOpen;
    std::string error;  // the system's reason, or why the file is no unit log
};

struct Summary {
    bool begun = false;  // false when the log could not be opened: nothing was flashed
    Counts counts;
    int unlogged = 0;  // units that ended but are not in the log
    bool logBroken = false;
    // A stop gave up a unit still blocked in a write: its worker may still use the transport,
    // the stop source, the clock and the loaded downloader, which must then outlive the
    // process (the command-line tool ends the process at once). Also when the record's
    // worker was left in a call to its database client, whose libraries must outlive it.
    bool abandoned = false;
    // The record's state once the station waited for it (kRecordGrace): `waiting` rows stay
    // in the log for the next start. Nothing without a record.
    std::optional<RecordState> record;
    OverallResult result = OverallResult::kOk;  // what the outcomes add up to
    ExitStatus status = ExitStatus::kOk;  // kFileError for a log that failed, else the result's
};

// Called on the thread that runs Station::Run, in this order: Began (or LogFailed with kOpen,
// then Ended), then UnitStarted and UnitEnded once per unit, the unit's UnitEnded after its
// UnitStarted, LogFailed with kAppend at most once, right after the UnitEnded of the first
// unit the log could not take (or with kJournal at most once, in place of a UnitStarted),
// and Ended last. Right after Began, UnitRecovered once for each row the journal's leftover
// notes became (StationJournal.h): those rows are in the log. A call must return soon: the station starts
// and collects no unit meanwhile. Every event has an empty default, so that events added
// later do not break an observer. The record's state is polled (StationSnapshot::record),
// since it changes on the record's own thread, and comes at the end in the Summary.
class StationObserver {
public:
    virtual ~StationObserver() = default;

    virtual void Began(const Beginning&) {}
    virtual void UnitStarted(const UnitStart&) {}
    virtual void UnitRecovered(const UnitRecord&) {}
    virtual void UnitEnded(const UnitEnd&) {}
    virtual void LogFailed(const LogFailure&) {}
    virtual void Ended(const Summary&) {}
};

enum class UnitStage {
    kOpening,   // waiting for its node to become openable, or being opened
    kFlashing,  // sending its reports
    kStopping,  // asked to stop; it ends at its next report
};

struct UnitSnapshot {
    DeviceIdentity device;
    UnitStage stage = UnitStage::kOpening;
    int reportsSent = 0;   // live: read from the unit's engine as it sends
    int reportsTotal = 0;  // of its kind; 0 while the kind is unknown
    std::chrono::milliseconds elapsed{0};  // since it started
};

struct StationSnapshot {
    std::vector<UnitSnapshot> units;  // every running unit, in the order they started
    Counts counts;
    bool logBroken = false;
    bool stopping = false;  // a stop was asked, or the log broke, or the count is reached
    std::optional<RecordState> record;  // with a record: what waits for the database
};

}  // namespace fwu::station
