// The database's schema, firmware_update, and its versions (schema/*.sql in the source tree).
#pragma once

#include <vector>

#include "Database.h"

namespace fwu::record {

struct SchemaStep {
    int version;
    const char* sql;
};

// The table of versions, made first.
const char* SchemaVersionTable();
// Every version, oldest first; the program's schema is the last one's.
const std::vector<SchemaStep>& SchemaSteps();
int NewestSchemaVersion();

struct SchemaChange {
    int before = 0;  // the version the database held (0: none)
    int after = 0;   // the version it holds now
};

// Makes the schema or brings it up to NewestSchemaVersion(), in one transaction that holds
// a lock against a second init at the same time. A database at that version (or a newer
// one, of a later program) is left exactly as it was.
DbStatus InitSchema(Database& database, SchemaChange& change);

}  // namespace fwu::record
