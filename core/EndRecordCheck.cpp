#include "EndRecordCheck.h"

#include "DownloadMessages.h"

namespace fwu {

std::optional<DownloadOutcome> RefuseFileWithoutEndRecord(const FileReport& loaded) {
    if (!loaded.endRecordMissing) return std::nullopt;
    DownloadOutcome outcome;
    outcome.code = DownloadCode::kNoEndRecord;
    outcome.reason = NoEndRecordText(loaded) + "; nothing was flashed";
    return outcome;
}

}  // namespace fwu
