/*
 * Turns a download's code into the one result every view of the station tells of the unit.
 */
#include "UnitResult.h"

namespace fwu::station {

UnitResult ResultOf(DownloadCode code) {
    switch (code) {
        case DownloadCode::kSent: return UnitResult::kPassed;
        case DownloadCode::kStopped: return UnitResult::kStopped;
        case DownloadCode::kWrongDevice:
        case DownloadCode::kOlder: return UnitResult::kRefused;
        case DownloadCode::kSkipped: return UnitResult::kSkipped;
        // Every code not named above, kCannotOpen among them, is a failure.
        default: return UnitResult::kFailed;
    }
}

}  // namespace fwu::station
