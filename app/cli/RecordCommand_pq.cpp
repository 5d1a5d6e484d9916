// The record commands over libpq (fwu_record).
#include <memory>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "ConnInfo.h"
#include "Database.h"
#include "DeviceIdentity.h"
#include "ExitCode.h"
#include "HostName.h"
#include "LogRows.h"
#include "Messages.h"
#include "Platform.h"
#include "RecordCommand.h"
#include "RecordStore.h"
#include "Schema.h"
#include "StationJournal.h"

namespace fwu::cli {

namespace {

using record::Database;
using record::DbCode;
using record::DbStatus;

// Prints the code's text and the message, then advice for the three cases a user can act on: a
// missing schema, missing grants, or a server that cannot be reached or times out. Every other
// code gets no advice.
void PrintDbError(const DbStatus& status) {
    PrintError("{}: {}", record::DbCodeText(status.code), status.message);
    switch (status.code) {
        case DbCode::kNoSchema:
            PrintAdvice("Make it first: firmware-update record init --record CONNINFO, as the "
                        "schema's owner.\n");
            break;
        case DbCode::kNotPermitted:
            PrintAdvice("A station's role needs USAGE on the schema firmware_update and INSERT, "
                        "SELECT on firmware_update.unit_records.\n");
            break;
        case DbCode::kCannotConnect:
        case DbCode::kTimeout:
            PrintAdvice("Check that the server runs and answers, CONNINFO, and the password file "
                        "(~/.pgpass, or the file PGPASSFILE names).\n");
            break;
        default: break;
    }
}

// kExitOk with `database` connected; kExitUsage for a CONNINFO that is refused, kExitDownloadFailed
// for a database that cannot be reached.
int Connect(const std::string& conninfo, std::unique_ptr<Database>& database) {
    // CONNINFO is checked before libpq gets it, so a string holding a password is refused as a
    // usage error without any connection attempt.
    if (const int exit = CheckedConnInfo(conninfo); exit != kExitOk) return exit;
    const DbStatus status = Database::Connect(conninfo, record::Timeouts{}, database);
    if (status.ok()) return kExitOk;
    PrintDbError(status);
    return kExitDownloadFailed;
}

std::string StationOf(const RecordOptions& options) {
    return station::StationName(options.station);
}

// kExitOk with the log's rows in `read` (its problems told on stderr), kExitFileError when
// it cannot be read.
int ReadLog(const RecordOptions& options, record::LogRead& read) {
    std::string error;
    // A false result means the file itself could not be read. Malformed lines do not fail here;
    // they come back in read.problems.
    if (!record::ReadLogRows(options.logPath, StationOf(options), read, error)) {
        PrintError("{}: {}", options.logPath, error);
        return kExitFileError;
    }
    // Bad lines are reported one by one and left out of read.rows. Push later turns their presence
    // into kExitFileError even after every good row is sent.
    for (const record::LogProblem& problem : read.problems) {
        PrintError("{}: line {}: not a unit log row ({}): left out", options.logPath,
                   problem.line, problem.what);
    }
    // A cut-short last line is reported but is not among read.problems, so on its own it does not
    // change push's exit status.
    if (read.tornEnd) {
        PrintError("{}: its last line has no line end (a row cut short as the station stopped): "
                   "left out",
                   options.logPath);
    }
    return kExitOk;
}

// The units a killed station left in its journal become rows of the log before it is read;
// those of a station that runs on the log are left to it.
int RecoverUnfinished(const RecordOptions& options) {
    std::vector<station::UnitRecord> recovered;
    std::string error;
    // kOpen means the journal was taken and its units were recovered into the log; kHeld means a
    // running station still owns it.
    switch (station::RecoverUnfinishedOf(options.logPath, recovered, error)) {
        case station::JournalOpen::kOpen: break;
        case station::JournalOpen::kHeld:
            // Its running units are the station's to log: the rows logged so far still go.
            PrintError("{}: {}; its units that are still running are left to it",
                       options.logPath, error);
            return kExitOk;
        case station::JournalOpen::kFailed:
            PrintError("{}: {}", options.logPath, error);
            return kExitFileError;
    }
    if (!recovered.empty()) {
        PrintError("{}: {} unit(s) the station stopped while flashing are logged now with "
                   "result unknown",
                   options.logPath, recovered.size());
    }
    return kExitOk;
}

}  // namespace

int CheckedConnInfo(const std::string& conninfo) {
    if (const auto check = record::CheckConnInfo(conninfo); check != record::ConnInfoCheck::kOk) {
        PrintError("--record: {}", record::ConnInfoAdvice(check));
        return kExitUsage;
    }
    return kExitOk;
}

int RunRecordInit(const RecordOptions& options) {
    std::unique_ptr<Database> database;
    if (const int exit = Connect(options.conninfo, database); exit != kExitOk) return exit;
    record::SchemaChange change;
    if (const DbStatus status = record::InitSchema(*database, change); !status.ok()) {
        PrintDbError(status);
        return kExitDownloadFailed;
    }
    // The message is chosen in order. A before of 0 means the schema was made. A before below
    // after is an upgrade, say from 2 to 3. A before above this program's newest (say 5 against 3)
    // is a newer database left as it is. Otherwise nothing changed.
    const int newest = record::NewestSchemaVersion();
    if (change.before == 0) {
        PrintOut(fmt::format("schema firmware_update made, version {}\n", change.after));
    } else if (change.before < change.after) {
        PrintOut(fmt::format("schema firmware_update upgraded from version {} to {}\n",
                             change.before, change.after));
    } else if (change.before > newest) {
        PrintOut(fmt::format("schema firmware_update is at version {}, newer than this "
                             "program's {}: nothing changed\n",
                             change.before, newest));
    } else {
        PrintOut(fmt::format("schema firmware_update is at version {}: nothing to change\n",
                             change.after));
    }
    return kExitOk;
}

int RunRecordPush(const RecordOptions& options) {
    // CONNINFO is checked first, so a usage error is reported before the journal is touched or the
    // log is read.
    if (const int exit = CheckedConnInfo(options.conninfo); exit != kExitOk) return exit;
    // Recovery comes before reading, so the units a killed station left unfinished are among the
    // rows sent.
    if (const int exit = RecoverUnfinished(options); exit != kExitOk) return exit;
    record::LogRead read;
    if (const int exit = ReadLog(options, read); exit != kExitOk) return exit;
    std::unique_ptr<Database> database;
    // Connecting only after the log is read lets its problems be reported even when the database
    // does not answer.
    if (const int exit = Connect(options.conninfo, database); exit != kExitOk) return exit;
    record::SendProgress progress;
    const DbStatus status = record::SendRecords(*database, read.rows, progress);
    // The summary is printed on failure too. `sent` counts rows the database now holds, including
    // ones it already had. For example, 10 rows, 7 sent and 4 added print "7 of 10 rows in the
    // database (4 added now, 3 held already)".
    PrintOut(fmt::format("{}: {} of {} rows in the database ({} added now, {} held already)\n",
                         options.logPath, progress.sent, read.rows.size(), progress.added,
                         progress.sent - progress.added));
    if (!status.ok()) {
        PrintDbError(status);
        PrintAdvice("The rest waits in the log: push it again when the database answers.\n");
        return kExitDownloadFailed;
    }
    return read.problems.empty() ? kExitOk : kExitFileError;
}

int RunRecordStatus(const RecordOptions& options) {
    // CONNINFO is optional here. Without it, only the log is read and counted.
    if (!options.conninfo.empty()) {
        if (const int exit = CheckedConnInfo(options.conninfo); exit != kExitOk) return exit;
    }
    record::LogRead read;
    if (const int exit = ReadLog(options, read); exit != kExitOk) return exit;
    PrintOut(fmt::format("{}: {} rows\n", options.logPath, read.rows.size()));
    if (options.conninfo.empty()) {
        PrintOut("database: not asked (give --record CONNINFO)\n");
        return kExitOk;
    }
    std::unique_ptr<Database> database;
    if (const int exit = Connect(options.conninfo, database); exit != kExitOk) {
        // CONNINFO already passed its check above, so a failure here comes from the connection
        // itself, and no row can be shown as sent.
        PrintOut(fmt::format("database: does not answer; all {} rows wait\n", read.rows.size()));
        return exit;
    }
    std::vector<std::string> ids;
    // The database is asked about the record ID of every log row, and held.held is how many of
    // them it already has.
    for (const record::RecordRow& row : read.rows) ids.push_back(row.recordId);
    record::HeldRecords held;
    if (const DbStatus status = record::AskHeld(*database, ids, held); !status.ok()) {
        PrintDbError(status);
        return kExitDownloadFailed;
    }
    // Waiting is rows minus held: 12 rows with 9 held prints "waiting: 3". "newest sent" shows "-"
    // when held.newest is empty.
    PrintOut(fmt::format("database: answers\nwaiting: {}\nnewest sent: {}\n",
                         read.rows.size() - held.held, held.newest.value_or("-")));
    return kExitOk;
}

namespace {

// An absent value becomes JSON null rather than a missing key, so every object in the array has
// the same eleven keys.
nlohmann::json Nullable(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json HistoryJson(const std::vector<record::HistoryEntry>& entries) {
    nlohmann::json array = nlohmann::json::array();
    for (const record::HistoryEntry& entry : entries) {
        array.push_back({{"record_id", entry.recordId}, {"station", entry.station},
                         {"time", entry.time}, {"file", entry.file},
                         {"checksum", entry.checksum}, {"result", entry.result},
                         {"reason", entry.reason}, {"reason_code", Nullable(entry.reasonCode)},
                         {"signature_state", Nullable(entry.signatureState)},
                         {"key_id", Nullable(entry.keyId)},
                         {"signed_version", Nullable(entry.signedVersion)}});
    }
    return array;
}

std::string HistoryLine(const record::HistoryEntry& entry) {
    // Fields are separated by two spaces. Station, file, signature state and reason pass through
    // Printable, while time, result and checksum are printed as they are. A missing signature
    // state shows "-".
    std::string line = fmt::format("{}  {}  {}  {}  {}  signature: {}", entry.time,
                                   Printable(entry.station), entry.result, Printable(entry.file),
                                   entry.checksum, Printable(entry.signatureState.value_or("-")));
    if (!entry.reason.empty()) line += "  " + Printable(entry.reason);
    return line + "\n";
}

}  // namespace

int RunRecordHistory(const RecordOptions& options) {
    std::unique_ptr<Database> database;
    if (const int exit = Connect(options.conninfo, database); exit != kExitOk) return exit;
    std::vector<record::HistoryEntry> entries;
    if (const DbStatus status = record::History(*database, options.serial, entries);
        !status.ok()) {
        PrintDbError(status);
        return kExitDownloadFailed;
    }
    if (options.json) {
        // dump(-1) writes the array on one line. ensure_ascii false keeps non-ASCII text as UTF-8,
        // and the replace handler puts U+FFFD in place of invalid UTF-8 instead of throwing.
        PrintOut(HistoryJson(entries).dump(-1, ' ', false,
                                           nlohmann::json::error_handler_t::replace) +
                 "\n");
    } else if (entries.empty()) {
        PrintOut(fmt::format("no record of serial {}\n", Printable(options.serial)));
    } else {
        for (const record::HistoryEntry& entry : entries) PrintOut(HistoryLine(entry));
    }
    return kExitOk;
}

}  // namespace fwu::cli
