/*
 * Brings the firmware_update schema up to its newest step inside one transaction. InitSchema
 * begins the transaction. Upgrade takes an advisory transaction lock, makes the version table,
 * reads the highest recorded version, and applies each newer step along with its version row.
 * InitSchema then commits, or on failure rolls back and resets change.after to change.before.
 */
#include "Schema.h"

#include <string>

namespace fwu::record {

namespace {

// Any number: what matters is that every init takes the same one.
constexpr const char* kInitLock = "SELECT pg_advisory_xact_lock(7234918470)";

DbStatus HeldVersion(Database& database, int& version) {
    DbRows rows;
    DbStatus status =
        database.Run("SELECT coalesce(max(version), 0) FROM firmware_update.schema_version", {},
                     &rows);
    // An empty table gives 0 through coalesce, and a NULL cell reads as "0".
    if (status.ok()) version = std::stoi(rows.rows.at(0).at(0).value_or("0"));
    return status;
}

DbStatus Apply(Database& database, const SchemaStep& step) {
    DbStatus status = database.Run(step.sql);
    if (!status.ok()) return status;
    const std::string version = std::to_string(step.version);
    return database.Run("INSERT INTO firmware_update.schema_version (version) VALUES ($1)",
                        {version.c_str()});
}

DbStatus Upgrade(Database& database, SchemaChange& change) {
    DbStatus status = database.Run(kInitLock);
    if (status.ok()) status = database.Run(SchemaVersionTable());
    if (status.ok()) status = HeldVersion(database, change.before);
    change.after = change.before;
    for (const SchemaStep& step : SchemaSteps()) {
        if (!status.ok()) break;
        // For example, with version 2 held and steps 1 to 4, only 3 and 4 run; a database at or
        // past the last step runs none.
        if (step.version <= change.before) continue;
        status = Apply(database, step);
        if (status.ok()) change.after = step.version;
    }
    return status;
}

}  // namespace

int NewestSchemaVersion() { return SchemaSteps().back().version; }

DbStatus InitSchema(Database& database, SchemaChange& change) {
    DbStatus status = database.Run("BEGIN");
    if (!status.ok()) return status;
    status = Upgrade(database, change);
    if (!status.ok()) {
        if (!database.Broken()) database.Run("ROLLBACK");
        change.after = change.before;
        return status;
    }
    return database.Run("COMMIT");
}

}  // namespace fwu::record
