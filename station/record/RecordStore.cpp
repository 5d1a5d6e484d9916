/*
 * Writes records to unit_records with multi-row INSERTs and reads back what the table holds.
 * SendRecords sends a short list as one bare statement. A longer list gets a 1000-row INSERT
 * prepared once, then transactions of up to ten statements via SendTransaction and SendStatement.
 * Committed and newly added rows are counted in SendProgress. AskHeld and History read back by
 * record id and by serial, with times as UTC text.
 */
#include "RecordStore.h"

#include <algorithm>
#include <string_view>

#include <fmt/core.h>

namespace fwu::record {

namespace {

constexpr const char* kColumns =
    "record_id, station, time, file, checksum, path, port, serial, kind, result, reports_sent, "
    "reports_total, duration_ms, reason, reason_code, file_sha256, signature_state, key_id, "
    "signed_version, tool_version, host";
// One cast per column of kColumns, in the same order; this array fixes the parameters per row at
// 21.
constexpr const char* kCasts[] = {"::uuid", "", "::timestamptz", "", "", "", "", "", "", "",
                                  "::integer", "::integer", "::bigint", "", "", "", "", "",
                                  "", "", ""};
constexpr std::size_t kColumnCount = std::size(kCasts);

const char* Text(const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
}

// Entries follow kColumns' order; an absent optional field passes a null pointer, which Database
// sends as NULL.
void AddParameters(const RecordRow& row, std::vector<const char*>& parameters) {
    const char* values[] = {row.recordId.c_str(), row.station.c_str(), row.time.c_str(),
                            row.file.c_str(), row.checksum.c_str(), row.path.c_str(),
                            row.port.c_str(), row.serial.c_str(), row.kind.c_str(),
                            row.result.c_str(), row.reportsSent.c_str(),
                            row.reportsTotal.c_str(), row.durationMs.c_str(),
                            row.reason.c_str(), Text(row.reasonCode), Text(row.fileSha256),
                            Text(row.signatureState), Text(row.keyId), Text(row.signedVersion),
                            Text(row.toolVersion), Text(row.host)};
    static_assert(std::size(values) == kColumnCount);
    parameters.insert(parameters.end(), std::begin(values), std::end(values));
}

std::string InsertStatement(std::size_t rowCount) {
    std::string sql = fmt::format("INSERT INTO firmware_update.unit_records ({}) VALUES ", kColumns);
    std::size_t number = 1;
    for (std::size_t row = 0; row < rowCount; ++row) {
        sql += row ? ",(" : "(";
        for (std::size_t column = 0; column < kColumnCount; ++column) {
            // Parameters are numbered across rows: with two rows the second starts at $22, as in
            // "($1::uuid,...,$21),($22::uuid,...)".
            sql += fmt::format("{}${}{}", column ? "," : "", number++, kCasts[column]);
        }
        sql += ')';
    }
    // A record_id the table already holds is skipped, so resending a log adds only missing rows,
    // and the changed count reports just those.
    return sql + " ON CONFLICT (record_id) DO NOTHING";
}

// A whole statement's rows go through one statement the server has parsed once.
constexpr const char* kInsertWhole = "fwu_insert_records";

DbStatus SendStatement(Database& database, const RecordRow* rows, std::size_t count,
                       std::size_t& added) {
    std::vector<const char*> parameters;
    parameters.reserve(count * kColumnCount);
    for (std::size_t i = 0; i < count; ++i) AddParameters(rows[i], parameters);
    DbRows result;
    // Only a full 1000-row chunk fits the prepared statement's fixed parameter count; a shorter
    // tail gets its own statement text.
    const DbStatus status = count == kRowsPerStatement
                                ? database.RunPrepared(kInsertWhole, parameters, &result)
                                : database.Run(InsertStatement(count), parameters, &result);
    if (status.ok()) added += static_cast<std::size_t>(result.changed);
    return status;
}

// One transaction of up to kStatementsPerTransaction statements from `first`.
DbStatus SendTransaction(Database& database, const std::vector<RecordRow>& rows,
                         std::size_t first, std::size_t& end, std::size_t& added) {
    // Each transaction covers up to 10,000 rows: 25,000 rows go as transactions ending at 10,000,
    // 20,000 and 25,000.
    end = std::min(rows.size(), first + kRowsPerStatement * kStatementsPerTransaction);
    DbStatus status = database.Run("BEGIN");
    std::size_t pending = 0;
    for (std::size_t at = first; status.ok() && at < end; at += kRowsPerStatement) {
        status = SendStatement(database, &rows[at], std::min(kRowsPerStatement, end - at), pending);
    }
    if (status.ok()) status = database.Run("COMMIT");
    // Rows count as added only after COMMIT succeeds, so a rolled-back transaction leaves `added`
    // unchanged.
    if (status.ok()) {
        added += pending;
    } else if (!database.Broken()) {
        database.Run("ROLLBACK");
    }
    return status;
}

}  // namespace

DbStatus SendRecords(Database& database, const std::vector<RecordRow>& rows,
                     SendProgress& progress) {
    // A statement is a transaction of its own: rows that fit one go in one round trip, with
    // no BEGIN and COMMIT to wait for (the station's rows, which it waits for at its end).
    if (!rows.empty() && rows.size() < kRowsPerStatement) {
        const DbStatus status = SendStatement(database, rows.data(), rows.size(), progress.added);
        if (status.ok()) progress.sent = rows.size();
        return status;
    }
    // An empty list skips the prepare and the loop, returning ok with progress untouched. For 2500
    // rows the statements are two prepared ones and one ad hoc of 500.
    if (rows.size() >= kRowsPerStatement) {
        const DbStatus status =
            database.Prepare(kInsertWhole, InsertStatement(kRowsPerStatement),
                             static_cast<int>(kRowsPerStatement * kColumnCount));
        if (!status.ok()) return status;
    }
    for (std::size_t first = 0; first < rows.size();) {
        std::size_t end = first;
        const DbStatus status = SendTransaction(database, rows, first, end, progress.added);
        if (!status.ok()) return status;
        // sent moves only after a commit, so on failure it counts committed rows alone.
        progress.sent = end;
        first = end;
    }
    return {};
}

namespace {

// A uuid[] literal: the ids are checked UUIDs, so they need no quoting.
std::string IdArray(const std::vector<std::string>& ids) {
    std::string array = "{";
    // A comma goes only after the first id, giving {a,b}.
    for (const std::string& id : ids) array += (array.size() > 1 ? "," : "") + id;
    return array + "}";
}

// A timestamptz as the log writes times.
std::string UtcText(std::string_view value) {
    // Converting to UTC before to_char keeps the text independent of the session's time zone.
    return fmt::format("to_char({} AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS\"Z\"')", value);
}

}  // namespace

DbStatus AskHeld(Database& database, const std::vector<std::string>& recordIds,
                 HeldRecords& answer) {
    const std::string ids = IdArray(recordIds);
    DbRows rows;
    const DbStatus status = database.Run(
        fmt::format("SELECT count(*), {} FROM firmware_update.unit_records WHERE record_id = "
                    "ANY($1::uuid[])",
                    UtcText("max(time)")),
        {ids.c_str()}, &rows);
    if (!status.ok()) return status;
    // count(*) always yields one row, while max(time) is NULL when no id matched, leaving newest
    // empty.
    answer.held = std::stoul(rows.rows.at(0).at(0).value_or("0"));
    answer.newest = rows.rows.at(0).at(1);
    return status;
}

DbStatus History(Database& database, const std::string& serial,
                 std::vector<HistoryEntry>& entries) {
    DbRows rows;
    // received_at orders records that share the same time.
    const DbStatus status = database.Run(
        fmt::format("SELECT record_id, station, {}, file, checksum, result, reason, reason_code, "
                    "signature_state, key_id, signed_version FROM firmware_update.unit_records "
                    "WHERE serial = $1 ORDER BY time DESC, received_at DESC",
                    UtcText("time")),
        {serial.c_str()}, &rows);
    for (const auto& row : rows.rows) {
        const auto text = [&](std::size_t i) { return row.at(i).value_or(""); };
        // The last four columns stay optional, so NULL is kept apart from ""; the others read NULL
        // as "". Entries are appended, never cleared.
        entries.push_back({text(0), text(1), text(2), text(3), text(4), text(5), text(6), row.at(7),
                           row.at(8), row.at(9), row.at(10)});
    }
    return status;
}

}  // namespace fwu::record
