// The station's stop source in this tool: Ctrl-C and the other ways of being asked to end
// (InterruptGuard); a second one is a stop that no longer waits.
#pragma once

#include "Platform.h"
#include "StationInputs.h"

namespace fwu::cli {

class InterruptStopSource : public station::StopSource {
public:
    bool StopAsked() const override { return InterruptRequested(); }
    bool StopNow() const override { return InterruptCount() > 1; }
};

inline station::StopSource& InterruptStop() {
    static InterruptStopSource stop;
    return stop;
}

}  // namespace fwu::cli
