// One connection to the line's database, over libpq. Every statement is sent with its values
// as parameters (never spliced into the SQL) and waited for with a deadline of the client's
// own, so that a server that accepts but never answers gives kTimeout, not a hang.
// Not thread-safe: one thread uses a Database at a time.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct pg_conn;  // libpq's PGconn

namespace fwu::record {

enum class DbCode {
    kOk,
    kCannotConnect,   // refused, unreachable, authentication or TLS failed
    kTimeout,         // no answer within the deadline (connect or statement)
    kConnectionLost,  // the connection broke during a statement
    kNoSchema,        // the schema or its table is missing: record init has not run
    kNotPermitted,    // the role lacks a privilege
    kServerError,     // any other error the server gave
};

struct DbStatus {
    DbCode code = DbCode::kOk;
    std::string message;  // libpq's or the server's words, for people; never the password
    bool ok() const { return code == DbCode::kOk; }
};

struct Timeouts {
    int connectSeconds = 5;  // libpq's connect_timeout: its least is 2
    std::chrono::milliseconds statement{30000};
};

// What a statement gave: rows of text (a null as nullopt), and how many rows it changed.
struct DbRows {
    std::vector<std::vector<std::optional<std::string>>> rows;
    long long changed = 0;
};

struct PgConnDeleter {
    void operator()(::pg_conn* connection) const;
};

class Database {
public:
    // Connects with `conninfo` (a URI, key=value words or service=NAME; PG* variables, the
    // service file and the password file apply), adding a connect timeout, TCP keepalives
    // and a server-side statement timeout that `conninfo` may override.
    static DbStatus Connect(const std::string& conninfo, const Timeouts& timeouts,
                            std::unique_ptr<Database>& database);

    // One statement with $1..$n parameters (a null pointer is NULL). With no parameters,
    // `sql` may hold several statements.
    DbStatus Run(const std::string& sql, const std::vector<const char*>& parameters,
                 DbRows* rows = nullptr);
    DbStatus Run(const std::string& sql) { return Run(sql, {}, nullptr); }
    // A statement parsed once as `name` (for this connection's life; again, nothing is
    // done), then run by that name.
    DbStatus Prepare(const std::string& name, const std::string& sql, int parameterCount);
    DbStatus RunPrepared(const std::string& name, const std::vector<const char*>& parameters,
                         DbRows* rows = nullptr);

    bool Broken() const;

private:
    Database() = default;
    DbStatus Wait(DbRows* rows);
    DbStatus Collect(DbRows* rows);

    std::unique_ptr<::pg_conn, PgConnDeleter> connection;
    Timeouts timeouts;
    std::set<std::string> prepared;
};

// "cannot connect", "timed out", ...: the code in words, for messages.
const char* DbCodeText(DbCode code);

}  // namespace fwu::record
