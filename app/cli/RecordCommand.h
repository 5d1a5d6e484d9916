// firmware-update record: the line's database (init, push, status, history). A build without
// a database client (the Windows tool, static programs) has the same words and says so.
#pragma once

#include <memory>
#include <string>

#include "Commands.h"
#include "Downloader.h"
#include "UnitLog.h"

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

// flash --watch --record: the worker beside the station that sends each logged unit.
class StationRecord {
public:
    virtual ~StationRecord() = default;
    // A unit the log took. Never waits for the database.
    virtual void Add(const station::UnitRecord& record) = 0;
    // Once the station has ended: waits at most 5 s for what is not sent yet, and says on
    // stderr how many rows wait in the log. True when the worker was left in a connect or a
    // statement: the process must then end without running destructors (EndProcessNow).
    virtual bool Finish() = 0;
};

// kExitOk, with `record` made when --record is given and left empty otherwise; kExitUsage,
// told, for a build without a database client, a CONNINFO with a password, or a log begun
// before the record_id column. The log's rows from earlier runs are sent first.
// `loaded` holds the file the station flashes, with its signature's verdict.
int OpenStationRecord(const FlashOptions& options, const std::string& stationName,
                      const CDownloader& loaded, std::unique_ptr<StationRecord>& record);

// kExitOk for a CONNINFO that may be used; kExitUsage, told, for one with a password or that
// libpq cannot read (or for any, in a build without a database client).
int CheckedConnInfo(const std::string& conninfo);

int RunRecordInit(const RecordOptions& options);
int RunRecordPush(const RecordOptions& options);
int RunRecordStatus(const RecordOptions& options);
int RunRecordHistory(const RecordOptions& options);

}  // namespace fwu::cli
