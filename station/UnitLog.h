// The production station's record: one CSV line per finished unit, appended and flushed to
// the disk as the unit ends, under a header line written when the file is new. An existing
// log is appended to, never truncated, in the columns its header names: a log begun before
// reason_code, before station and record_id, or before version were added gets rows without
// them, so that no row is misaligned with its header.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "DownloadFlow.h"
#include "DurableFile.h"

namespace fwu::station {

inline constexpr const char* kUnitLogHeader =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason,reason_code,station,record_id,version\n";
// The header of the logs written before version was added.
inline constexpr const char* kUnitLogHeaderWithoutVersion =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason,reason_code,station,record_id\n";
// The header of the logs written before station and record_id were added.
inline constexpr const char* kUnitLogHeaderWithoutRecordId =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason,reason_code\n";
// The header of the logs written before reason_code was added.
inline constexpr const char* kUnitLogHeaderWithoutReasonCode =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason\n";

// One field as CSV needs it: quoted when it holds a comma, a quote or a line end, with its
// quotes doubled.
std::string CsvField(const std::string& text);
// A field a person, a device or the system supplied (every text field of the log): as
// CsvField, with printable ASCII and well-formed UTF-8 kept as they are and every other byte
// (control bytes, C1 controls, broken UTF-8) and the backslash written as "\xHH", so that no
// raw control byte reaches the file and no line end splits a row; and one that begins with
// '=', '+', '-', '@', a TAB or a CR gets a leading "'" so that a spreadsheet shows it as text
// instead of running it.
std::string CsvUntrustedField(const std::string& text);

// "2026-12-16T17:03:04Z"
std::string IsoUtc(std::chrono::system_clock::time_point time);

struct UnitRecord {
    std::chrono::system_clock::time_point finished;
    std::string file;
    std::string checksum;
    DownloadOutcome outcome;
    std::string station;   // the station's name
    std::string recordId;  // a UUID made when the unit started (NewRecordId)
    std::string version;   // the version: word of the file's good signature; empty: none
    // The station stopped while the unit ran (StationJournal): its end is not known.
    bool unfinished = false;
};

// The result column: DownloadCodeName of the outcome, or "unknown" for an unfinished unit.
std::string_view ResultName(const UnitRecord& record);
// The reason_code column: ReasonCodeName of the outcome, or "unknown" for an unfinished unit.
std::string_view ReasonCodeOf(const UnitRecord& record);

// Which of the log's headers a log has, oldest first.
enum class LogColumns { kWithoutReasonCode, kWithoutRecordId, kWithoutVersion, kCurrent };

// The CSV line of one unit, with its line end, in the columns of `columns`.
std::string UnitLogLine(const UnitRecord& record, LogColumns columns = LogColumns::kCurrent);

class UnitLog {
public:
    // Opens the log and writes the header when it is new, or when all it holds is a header
    // cut short (a crash while it was written), which goes as a torn row's rest does; false
    // with `error` when the log cannot be opened or written, or when its first line is
    // neither header (it is not a unit log: rows would not match it).
    bool Open(const std::filesystem::path& path, std::string& error);
    bool Append(const UnitRecord& record, std::string& error);
    // The columns of the open log's header (kCurrent for a new log).
    LogColumns Columns() const { return columns; }
    // False for a log begun under kUnitLogHeaderWithoutReasonCode.
    bool HasReasonCode() const { return columns != LogColumns::kWithoutReasonCode; }

private:
    bool TakeHeader(const std::filesystem::path& path, std::string& error);

    std::unique_ptr<DurableFile> file;
    LogColumns columns = LogColumns::kCurrent;
};

}  // namespace fwu::station
