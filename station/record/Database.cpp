/*
 * Wraps one libpq connection that is kept in non-blocking mode after connecting. Run, Prepare and
 * RunPrepared each send through a PQsend call and then Wait, which flushes, polls the socket until
 * the statement deadline and hands over to Collect. Collect drains every result and converts the
 * rows. A statement timeout drops the connection, so Broken turns true and later calls return
 * kConnectionLost without touching the socket. Server errors map to DbCode by SQLSTATE, and
 * libpq's messages are flattened to one line.
 */
#include "Database.h"

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <libpq-fe.h>

#include <fmt/core.h>

namespace fwu::record {

void PgConnDeleter::operator()(pg_conn* connection) const { PQfinish(connection); }

namespace {

struct PgResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

using Clock = std::chrono::steady_clock;

// libpq's messages end in a line end, some in several.
std::string Trimmed(const char* text) {
    std::string message = text ? text : "";
    // Trailing line ends and spaces go first, then inner line ends become spaces: "a\nb\n" gives
    // "a b".
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    for (char& c : message) {
        if (c == '\n') c = ' ';
    }
    return message;
}

DbCode CodeOfState(const std::string& state) {
    if (state == "3F000" || state == "42P01") return DbCode::kNoSchema;
    if (state == "42501") return DbCode::kNotPermitted;
    if (state == "57014") return DbCode::kTimeout;  // the server's statement_timeout
    // Whole SQLSTATE classes: 08 is PostgreSQL's connection-exception class and 57P its
    // server-side terminations, both taken as a lost connection.
    if (state.starts_with("08") || state.starts_with("57P")) return DbCode::kConnectionLost;
    return DbCode::kServerError;
}

// The connect timeout in force: ours, or the one `conninfo` gave.
int ConnectTimeout(PGconn* connection) {
    int seconds = 0;
    PQconninfoOption* options = PQconninfo(connection);
    for (PQconninfoOption* option = options; option && option->keyword; ++option) {
        if (std::string_view(option->keyword) == "connect_timeout" && option->val) {
            seconds = std::atoi(option->val);
        }
    }
    PQconninfoFree(options);
    // The floor of 2 matches libpq's least connect_timeout. When no timeout is set, a bound of 1
    // << 20 seconds keeps any failure from counting as a timeout.
    return seconds > 0 ? std::max(seconds, 2) : 1 << 20;
}

// Notices ("schema already exists, skipping") are for people at psql, not for our output.
void DropNotice(void*, const char*) {}

}  // namespace

const char* DbCodeText(DbCode code) {
    switch (code) {
        case DbCode::kOk: return "ok";
        case DbCode::kCannotConnect: return "cannot connect to the database";
        case DbCode::kTimeout: return "the database did not answer in time";
        case DbCode::kConnectionLost: return "the connection to the database was lost";
        case DbCode::kNoSchema: return "the database has no firmware_update schema";
        case DbCode::kNotPermitted: return "the database refused the role";
        case DbCode::kServerError: return "the database gave an error";
    }
    return "database error";
}

DbStatus Database::Connect(const std::string& conninfo, const Timeouts& timeouts,
                           std::unique_ptr<Database>& database) {
    const std::string connectTimeout = std::to_string(timeouts.connectSeconds);
    const std::string options =
        fmt::format("-c statement_timeout={}", timeouts.statement.count());
    // tcp_user_timeout is in milliseconds, so 5 connect seconds give 5000.
    const std::string userTimeout = std::to_string(timeouts.connectSeconds * 1000);
    // Ours first: what `conninfo` says (the expanded dbname) comes later and wins.
    const char* keywords[] = {"connect_timeout", "keepalives", "keepalives_idle",
                              "keepalives_interval", "keepalives_count", "tcp_user_timeout",
                              "options", "application_name", "dbname", nullptr};
    const char* values[] = {connectTimeout.c_str(), "1", "10", "5", "3", userTimeout.c_str(),
                            options.c_str(), "firmware-update", conninfo.c_str(), nullptr};
    std::unique_ptr<Database> made(new Database());
    made->timeouts = timeouts;
    const Clock::time_point start = Clock::now();
    // The final 1 makes libpq expand the dbname value as a connection string, so `conninfo`'s own
    // settings override the defaults listed before it.
    made->connection.reset(PQconnectdbParams(keywords, values, 1));
    if (!made->connection) return {DbCode::kCannotConnect, "out of memory"};
    PGconn* raw = made->connection.get();
    if (PQstatus(raw) != CONNECTION_OK) {
        // libpq's words may be in the user's language: a failure that took the whole
        // connect timeout is the timeout.
        const bool timedOut = Clock::now() - start >= std::chrono::seconds(ConnectTimeout(raw));
        return {timedOut ? DbCode::kTimeout : DbCode::kCannotConnect,
                Trimmed(PQerrorMessage(raw))};
    }
    PQsetNoticeProcessor(raw, DropNotice, nullptr);
    // A full socket buffer towards a server that stopped reading must not block the send.
    PQsetnonblocking(raw, 1);
    // `database` is replaced only on success; on any failure it keeps what it held.
    database = std::move(made);
    return {};
}

bool Database::Broken() const {
    return !connection || PQstatus(connection.get()) != CONNECTION_OK;
}

DbStatus Database::Run(const std::string& sql, const std::vector<const char*>& parameters,
                       DbRows* rows) {
    if (Broken()) return {DbCode::kConnectionLost, "the connection is closed"};
    PGconn* raw = connection.get();
    // Parameters and results travel as text; only the unparameterised PQsendQuery accepts several
    // statements in one string.
    const int sent =
        parameters.empty()
            ? PQsendQuery(raw, sql.c_str())
            : PQsendQueryParams(raw, sql.c_str(), static_cast<int>(parameters.size()), nullptr,
                                parameters.data(), nullptr, nullptr, 0);
    if (!sent) return {DbCode::kConnectionLost, Trimmed(PQerrorMessage(raw))};
    return Wait(rows);
}

DbStatus Database::Prepare(const std::string& name, const std::string& sql,
                           int parameterCount) {
    if (Broken()) return {DbCode::kConnectionLost, "the connection is closed"};
    // A name already prepared on this connection returns at once without asking the server,
    // whatever its sql.
    if (prepared.contains(name)) return {};
    PGconn* raw = connection.get();
    if (!PQsendPrepare(raw, name.c_str(), sql.c_str(), parameterCount, nullptr)) {
        return {DbCode::kConnectionLost, Trimmed(PQerrorMessage(raw))};
    }
    DbStatus status = Wait(nullptr);
    // The name is recorded only when the server accepted it, so a failed prepare is attempted
    // again next time.
    if (status.ok()) prepared.insert(name);
    return status;
}

DbStatus Database::RunPrepared(const std::string& name,
                               const std::vector<const char*>& parameters, DbRows* rows) {
    if (Broken()) return {DbCode::kConnectionLost, "the connection is closed"};
    PGconn* raw = connection.get();
    if (!PQsendQueryPrepared(raw, name.c_str(), static_cast<int>(parameters.size()),
                             parameters.data(), nullptr, nullptr, 0)) {
        return {DbCode::kConnectionLost, Trimmed(PQerrorMessage(raw))};
    }
    return Wait(rows);
}

// Sends what is queued and waits for the whole answer, until the deadline. A connection
// that timed out is closed: its state is unknown, and the next use connects anew.
DbStatus Database::Wait(DbRows* rows) {
    PGconn* raw = connection.get();
    const Clock::time_point deadline = Clock::now() + timeouts.statement;
    for (;;) {
        const int flushed = PQflush(raw);
        if (flushed < 0) return {DbCode::kConnectionLost, Trimmed(PQerrorMessage(raw))};
        // PQflush returns 1 while data remains unsent. Collect runs only when everything is sent
        // and libpq holds the whole answer, so PQgetResult never blocks there.
        if (flushed == 0 && !PQisBusy(raw)) return Collect(rows);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - Clock::now());
        pollfd socket{PQsocket(raw), static_cast<short>(POLLIN | (flushed ? POLLOUT : 0)), 0};
        // Each round polls for only what is left of the deadline set at Wait's start. A failed
        // poll (ready < 0) loops and tries again until the time runs out.
        const int ready = left.count() > 0 ? poll(&socket, 1, static_cast<int>(left.count())) : 0;
        if (ready == 0) {
            // Resetting the pointer finishes the connection, so the abandoned statement's results
            // are never read.
            connection.reset();
            return {DbCode::kTimeout,
                    fmt::format("no answer within {} ms", timeouts.statement.count())};
        }
        // POLLERR and POLLHUP also go through PQconsumeInput so that libpq reports the broken
        // socket.
        if (ready > 0 && (socket.revents & (POLLIN | POLLERR | POLLHUP)) && !PQconsumeInput(raw)) {
            return {DbCode::kConnectionLost, Trimmed(PQerrorMessage(raw))};
        }
    }
}

// Every result of the statement(s); the first error is the one told.
DbStatus Database::Collect(DbRows* rows) {
    PGconn* raw = connection.get();
    DbStatus status;
    // Results are drained until PQgetResult returns null, even after an error, so the connection
    // can take another statement.
    while (PGresult* next = PQgetResult(raw)) {
        const PgResult result(next);
        const ExecStatusType state = PQresultStatus(next);
        if (state == PGRES_FATAL_ERROR || state == PGRES_NONFATAL_ERROR) {
            if (status.ok()) {
                const char* sqlState = PQresultErrorField(next, PG_DIAG_SQLSTATE);
                // An error result without a SQLSTATE is taken as a lost connection.
                status = {sqlState ? CodeOfState(sqlState) : DbCode::kConnectionLost,
                          Trimmed(PQresultErrorMessage(next))};
            }
            continue;
        }
        if (!rows) continue;
        const char* changed = PQcmdTuples(next);
        // PQcmdTuples is empty for statements without a row count; counts add up, so INSERTs of 3
        // and 4 rows give 7.
        if (changed && *changed) rows->changed += std::stoll(changed);
        for (int row = 0; row < PQntuples(next); ++row) {
            auto& values = rows->rows.emplace_back();
            for (int column = 0; column < PQnfields(next); ++column) {
                if (PQgetisnull(next, row, column)) {
                    values.emplace_back();
                } else {
                    values.emplace_back(PQgetvalue(next, row, column));
                }
            }
        }
    }
    return status;
}

}  // namespace fwu::record
