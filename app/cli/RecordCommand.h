// firmware-update record: the line's database (init, push, status, history). A build without
// a database client (the Windows tool, static programs) has the same words and says so.
#pragma once

#include <string>

#include "Commands.h"

namespace CLI {
class App;
}

namespace fwu::cli {

struct RecordOptions {
    std::string conninfo;  // --record
    std::string logPath;   // --log
    std::string station;   // --station (default: the host name)
    std::string serial;    // history SERIAL
    bool json = false;
};

// Adds the command `record` and its four commands to `app`.
void AddRecordCommands(CLI::App& app, RecordOptions& options);
// Runs the record command that `record` (as parsed) chose.
int DispatchRecord(const CLI::App& record, const RecordOptions& options);

// Says that this build has no database client and how a log reaches the database anyway;
// kExitUsage.
int NoDatabaseClient();

// kExitOk for a CONNINFO that may be used; kExitUsage, told, for one with a password or that
// libpq cannot read (or for any, in a build without a database client).
int CheckedConnInfo(const std::string& conninfo);

int RunRecordInit(const RecordOptions& options);
int RunRecordPush(const RecordOptions& options);
int RunRecordStatus(const RecordOptions& options);
int RunRecordHistory(const RecordOptions& options);

}  // namespace fwu::cli
