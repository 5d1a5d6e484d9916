// What one finished unit came to, as every view of the station tells it: passed, failed,
// refused (the signed file is not for it, or it had a newer version; it counts as failed),
// stopped, or skipped (it had this file already: it counts neither way).
#pragma once

#include "DownloadFlow.h"

namespace fwu::station {

enum class UnitResult { kPassed, kFailed, kRefused, kStopped, kSkipped };

UnitResult ResultOf(DownloadCode code);

}  // namespace fwu::station
