/*
 * Gives the process its real clock, one function-local SteadyClock shared by every caller, and a
 * worker starter that runs each body on a plain std::thread.
 */
#include "StationInputs.h"

namespace fwu::station {

namespace {

class SteadyClock : public Clock {
public:
    SteadyTime Now() const override { return std::chrono::steady_clock::now(); }
    WallTime WallNow() const override { return std::chrono::system_clock::now(); }
    void Sleep(std::chrono::milliseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
};

}  // namespace

Clock& SystemClock() {
    // Built once, on the first call.
    static SteadyClock clock;
    return clock;
}

WorkerStarter PlainWorkerStarter() {
    return [](std::function<void()> body) { return std::thread(std::move(body)); };
}

}  // namespace fwu::station
