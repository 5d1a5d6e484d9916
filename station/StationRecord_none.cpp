// A build without a database client: the record is refused, and the log is the one copy.
#include "StationRecord.h"

namespace fwu::station {

RecordOpening OpenStationRecord(const RecordSettings& settings, const CDownloader&) {
    RecordOpening opening;
    if (!settings.conninfo.empty()) opening.refusal = RecordRefusal::kNoClient;
    return opening;
}

}  // namespace fwu::station
