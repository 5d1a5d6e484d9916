// The production station: every supported device that the selector chooses is flashed once as
// it is plugged in, several at once, and each finished unit gets a row in the log.
//
// The replug rule: a unit that stays plugged is not flashed again until a complete listing
// has shown it gone; a unit is its node, serial number and port together, so a node the
// system reuses at once for another unit is a new unit.
// The stop rule: once a stop is asked, no new unit starts, and the running ones stop between
// two reports; a unit that has not sent its first report is left untouched; one blocked in a
// write is given up a moment later (StopGrace), and the summary says so.
// The count: with a count, no new unit starts once that many have started, and the station
// ends when they have ended.
// The log-failure rule: a log that can no longer be written stops new units; the running
// ones finish, and each that could not be logged is told (UnitEnd::logged). So does a journal
// that cannot take a unit's start, before that unit starts.
// The journal rule (with a log): each unit is noted in the journal before it starts, under
// the record_id its row gets, and the note goes once the row is in the log; notes left over
// by an earlier run become rows with result "unknown" before the first unit starts.
// The triage rule (once, no older): a unit's worker asks its history before it opens the
// unit (UnitTriage.h): the log's ok rows, which the station reads as it opens the log and
// adds to as units pass, and the RecordSink's database when it answers.
// The record: with a RecordSink, every unit the log took is handed to it (and only those:
// the log is the first copy), the rows the journal's notes became included, and once the
// units have ended the station waits for it (RecordSink::Finish) before it ends.
//
// The station prints nothing and never ends the process: it tells its observer, and answers
// Snapshot() from any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "DeviceChanges.h"
#include "DeviceIdentity.h"
#include "Downloader.h"
#include "Outcomes.h"
#include "StationInputs.h"
#include "StationJournal.h"
#include "StationObserver.h"
#include "UnitHistory.h"
#include "UnitLog.h"
#include "UnitTriage.h"
#include "UnitRunner.h"

namespace fwu::station {

struct StationSettings {
    std::string file;      // the firmware file, as the log and the views name it
    std::string checksum;  // its checksum, as the log holds it ("1A2B")
    std::string stationName;  // the station column of the log and the record
    DeviceSelector selector;  // which units are the station's; empty: every supported one
    int count = 0;  // end after this many units; 0: until a stop
    std::filesystem::path logPath;  // empty: no log
    // The version: word of the file's good signature, as the log's version column holds it.
    std::string version;
    // Which units the station leaves alone by their history (UnitTriage.h); the checksum and
    // version are the ones above. Either needs a log, and no older needs a version.
    bool once = false;
    bool noOlder = false;
    std::chrono::milliseconds writeTimeout{5000};
};

class Station {
public:
    // Every reference must outlive the station (and the process, once Summary::abandoned).
    // `loaded` holds the file, already judged fit to flash. `record`, when given, must
    // outlive the station too.
    Station(StationSettings settings, const CDownloader& loaded, UnitServices services,
            DeviceChanges& changes, StationObserver& observer, RecordSink* record = nullptr);
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Runs the station until a stop, a broken log or the count ends it; on the calling
    // thread, which gets every observer call. Once only.
    Summary Run();

    // What runs now. Any thread, at any time while the station lives.
    StationSnapshot Snapshot() const;

private:
    bool OpenLog();
    bool ReadHistory(std::string& error);
    UnitServices WithTriage(UnitServices services);
    std::optional<DownloadOutcome> TriageUnit(const InterfaceInfo& device);
    bool Stopping() const;
    bool CountReached() const { return settings.count > 0 && started >= settings.count; }
    void StartNewUnits();
    bool NoteStart(const InterfaceInfo& device, const std::string& recordId);
    void Collect(std::chrono::milliseconds atMost);
    void Finish(const DownloadOutcome& outcome);
    void DrainRunning();
    Summary Summarize() const;
    void FinishRecord(Summary& summary) const;

    const StationSettings settings;
    HidTransport& transport;
    StopSource& stop;
    Clock& clock;
    DeviceChanges& changes;
    StationObserver& observer;
    RecordSink* const record;
    const TriageRules triage;
    LogHistory history;  // the log's ok rows, with triage
    UnitRunner runner;
    UnitLog log;
    StationJournal journal;  // beside the log
    std::vector<UnitRecord> recovered;  // the journal's leftovers, now in the log
    std::map<std::string, std::string> recordIds;  // of the running units, by path
    std::set<std::string> flashed;  // the units done while they stay plugged
    int started = 0;
    OutcomeTally tally;
    int unlogged = 0;
    bool begun = false;
    bool logBroken = false;
    // What Snapshot() reads from other threads.
    mutable std::mutex seenMutex;
    Counts seenCounts;
    bool seenLogBroken = false;
    bool seenDraining = false;
};

}  // namespace fwu::station
