// flash --watch --record in the terminal's words, over the station library's record.
#pragma once

#include <memory>
#include <string>

#include "Commands.h"
#include "Station.h"
#include "StationRecord.h"

namespace fwu::cli {

// kExitOk, with `record` made when --record is given and left empty otherwise; kExitUsage,
// told, for a build without a database client, a CONNINFO with a password, or a log begun
// before the record_id column.
int OpenStationRecord(const FlashOptions& options, const station::StationSettings& settings,
                      const CDownloader& loaded, std::unique_ptr<station::RecordSink>& record);

// The record's end on stderr: how many rows were sent, or how many wait in the log and why.
void PrintRecordEnd(const station::RecordState& state, const std::string& logPath);

}  // namespace fwu::cli
