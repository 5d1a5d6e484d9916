// The records in the database: sending them, and asking what it holds. Every value goes as
// a statement parameter.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Database.h"
#include "RecordRow.h"

namespace fwu::record {

// Rows per INSERT statement, and statements per transaction: large enough that a 100,000-row
// log goes in seconds, small enough that one statement stays far below the server's limit of
// 65,535 parameters.
inline constexpr std::size_t kRowsPerStatement = 1000;
inline constexpr std::size_t kStatementsPerTransaction = 10;

struct SendProgress {
    std::size_t sent = 0;     // rows the database now holds of those given
    std::size_t added = 0;    // of them, rows it did not hold before
};

// Sends `rows` in order, in transactions (fewer than kRowsPerStatement: one statement, its
// own transaction); a record the database already holds (by record_id) is left as it is.
// On failure, `progress` counts the rows of the transactions that were committed.
DbStatus SendRecords(Database& database, const std::vector<RecordRow>& rows,
                     SendProgress& progress);

struct HeldRecords {
    std::size_t held = 0;               // of the ids asked about
    std::optional<std::string> newest;  // the newest time among them, "2026-...Z"
};
DbStatus AskHeld(Database& database, const std::vector<std::string>& recordIds,
                 HeldRecords& answer);

struct HistoryEntry {
    std::string recordId, station, time, file, checksum, result, reason;
    std::optional<std::string> reasonCode, signatureState, keyId, signedVersion;
};
// Every record of `serial`, newest first.
DbStatus History(Database& database, const std::string& serial,
                 std::vector<HistoryEntry>& entries);

}  // namespace fwu::record
