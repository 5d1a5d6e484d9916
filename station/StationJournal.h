// The units a station has started and not yet logged: one small note each, in a folder beside
// the log ("units.csv.journal/"). A note is written and flushed to the disk before the unit's
// first report, and removed once the unit's row is in the log; so a note left over is a unit
// the station was killed (or lost its power) while flashing. Each such note becomes a row
// with result "unknown", under the record_id it noted, which it takes once however often
// the recovery is cut short and run again.
// The folder is the station's while it runs: the journal is locked (its file "lock") while
// it is open, so that no other station or `record push` takes the running units' notes for
// leftovers.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DeviceIdentity.h"
#include "DurableFile.h"
#include "UnitLog.h"

namespace fwu::station {

inline constexpr const char* kUnfinishedReason =
    "the station stopped while this unit was being flashed";

// "units.csv" -> "units.csv.journal"
std::filesystem::path JournalPathOf(const std::filesystem::path& logPath);

// What the log's row of a unit needs that is known when it starts.
struct UnitNote {
    std::string recordId;
    std::chrono::system_clock::time_point started;
    std::string file;
    std::string checksum;
    std::string station;
    DeviceIdentity device;  // path, port, serial number and kind are kept
};

// The row of a unit whose end no one saw: result and reason_code "unknown".
UnitRecord UnfinishedRecord(const UnitNote& note);

enum class JournalOpen {
    kOpen,
    kHeld,    // another station (or `record push`) has it open
    kFailed,  // the folder or its lock cannot be made
};

class StationJournal {
public:
    // Creates the folder when it is missing, and locks it; `error` tells what is not kOpen.
    JournalOpen Open(const std::filesystem::path& logPath, std::string& error);
    // The note is on the disk when this returns true.
    bool Note(const UnitNote& note, std::string& error);
    // Once the unit's row is durable in the log. A note that is not removed only costs a
    // look into the log at the next recovery.
    void Remove(const std::string& recordId);
    // Every note left in the folder. One that does not read (torn by a power cut while it
    // was written, before its unit had begun) is removed.
    std::vector<UnitNote> Leftovers();
    // Turns every leftover note into a row of `log` (open on the journal's log), and removes
    // it once the row is durable; a note whose record_id the log already holds is only
    // removed. `recovered` gets the rows added. False with `error` when a row cannot be
    // written (its note stays).
    bool Recover(UnitLog& log, std::vector<UnitRecord>& recovered, std::string& error);

private:
    std::filesystem::path NotePath(const std::string& recordId) const;

    std::filesystem::path logPath;
    std::filesystem::path folder;
    std::unique_ptr<DurableFile> lock;
};

// The same for a program that is not the station (record push), which opens the log itself;
// nothing is touched when the log has no journal, and kHeld while a station runs on it.
JournalOpen RecoverUnfinishedOf(const std::filesystem::path& logPath,
                                std::vector<UnitRecord>& recovered, std::string& error);

}  // namespace fwu::station
