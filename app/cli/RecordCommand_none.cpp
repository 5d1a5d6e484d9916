// The record commands of a build without a database client (the Windows tool, static
// programs): each says so and names the way in that remains.
#include "ExitCode.h"
#include "Messages.h"
#include "RecordCommand.h"

namespace fwu::cli {

namespace {

int NoClient() {
    PrintError("this build of firmware-update has no database client");
    PrintAdvice(
        "Copy the unit log to a Linux machine and send it from there with\n"
        "  firmware-update record push --log PATH --record CONNINFO --station NAME\n");
    return kExitUsage;
}

}  // namespace

int OpenStationRecord(const FlashOptions& options, const std::string&, const CDownloader&,
                      std::unique_ptr<StationRecord>&) {
    return options.recordConnInfo.empty() ? kExitOk : NoClient();
}

int CheckedConnInfo(const std::string&) { return NoClient(); }
int RunRecordInit(const RecordOptions&) { return NoClient(); }
int RunRecordPush(const RecordOptions&) { return NoClient(); }
int RunRecordStatus(const RecordOptions&) { return NoClient(); }
int RunRecordHistory(const RecordOptions&) { return NoClient(); }

}  // namespace fwu::cli
