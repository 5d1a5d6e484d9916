// flash --watch --record: the record's refusals and its end in the terminal's words; its
// rules are the station library's (StationRecord.h).
#include "StationRecordWords.h"

#include <fmt/core.h>

#include "ExitCode.h"
#include "Messages.h"
#include "Platform.h"
#include "RecordCommand.h"

namespace fwu::cli {

namespace {

// The error is followed by advice holding a ready-to-run push command for the same log path.
void PrintOlderLog(const std::string& logPath) {
    PrintError("--record: the log {} was begun before the station and record_id columns, "
               "so its rows cannot be sent as they are logged",
               logPath);
    PrintAdvice("Start a new log (--log NEW.csv), and bring this one in with\n"
                "  firmware-update record push --log " + logPath + " --record CONNINFO\n");
}

}  // namespace

// Returns kExitUsage so that OpenStationRecord can pass it straight back for kNoClient.
int NoDatabaseClient() {
    PrintError("this build of firmware-update has no database client");
    PrintAdvice(
        "Copy the unit log to a Linux machine and send it from there with\n"
        "  firmware-update record push --log PATH --record CONNINFO --station NAME\n");
    return kExitUsage;
}

int OpenStationRecord(const FlashOptions& options, const station::StationSettings& settings,
                      const CDownloader& loaded, std::unique_ptr<station::RecordSink>& record) {
    // The station library decides whether the record can open; this function only puts each
    // refusal into words and an exit code.
    station::RecordOpening opening = station::OpenStationRecord(
        {options.recordConnInfo, settings.logPath, settings.stationName}, loaded);
    switch (opening.refusal) {
        case station::RecordRefusal::kNone: break;
        case station::RecordRefusal::kNoClient: return NoDatabaseClient();
        case station::RecordRefusal::kNoLog:
            PrintError("--record requires --log");
            return kExitUsage;
        case station::RecordRefusal::kConnInfo:
            PrintError("--record: {}", opening.problem);
            return kExitUsage;
        case station::RecordRefusal::kOlderLog:
            PrintOlderLog(options.logPath);
            return kExitUsage;
    }
    // `record` is assigned only when nothing was refused; every refusal returns first and leaves
    // it as it was.
    record = std::move(opening.record);
    return kExitOk;
}

void PrintRecordEnd(const station::RecordState& state, const std::string& logPath) {
    // With nothing waiting, the line counts the rows sent in this run. Otherwise it counts the
    // waiting rows and gives the database's last error, or a timeout when there was none. Example:
    // 4 waiting and no error print "4 rows wait … (the database did not take them in time)".
    if (state.waiting == 0) {
        PrintError("record: every row of the log is in the database ({} sent now)", state.sent);
        return;
    }
    PrintError("record: {} rows wait in the log {} ({}); they go at the next start, or with "
               "firmware-update record push",
               state.waiting, logPath,
               state.lastError.empty() ? "the database did not take them in time"
                                       : "the database: " + state.lastError);
}

}  // namespace fwu::cli
