// What one finished unit came to, as every view of the station tells it: passed, failed,
// refused (the signed file is not for it; it counts as failed) or stopped.
#pragma once

#include "DownloadFlow.h"

namespace fwu::station {

enum class UnitResult { kPassed, kFailed, kRefused, kStopped };

UnitResult ResultOf(DownloadCode code);

}  // namespace fwu::station
