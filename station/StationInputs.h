// What the station takes from the program that runs it, besides the transport and the source
// of device changes: who says stop, what time it is, and how a worker thread is started.
// Each is an interface so that a test drives the station without signals or sleeping.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace fwu::station {

// Whether a stop has been asked (Ctrl-C for the command-line tool, the Stop button for a
// window). Called from the station's thread and from every unit's worker thread: an
// implementation must be thread-safe and must not block.
class StopSource {
public:
    virtual ~StopSource() = default;

    // No new unit starts; running ones stop between two reports.
    virtual bool StopAsked() const = 0;
    // The stop is not to wait any longer for a unit blocked in a write (a second Ctrl-C):
    // such a unit is given up at once instead of a moment after the first ask.
    virtual bool StopNow() const = 0;
};

// A stop asked by calling Request() from any thread; a second call is StopNow().
class FlagStopSource : public StopSource {
public:
    void Request() { asks.fetch_add(1); }
    bool StopAsked() const override { return asks.load() > 0; }
    bool StopNow() const override { return asks.load() > 1; }

private:
    std::atomic<int> asks{0};
};

// Steady time for every wait and duration the station decides on, wall time for what it
// records, and the one way it sleeps. Called from the station's thread and from the units'
// worker threads: an implementation must be thread-safe.
class Clock {
public:
    using SteadyTime = std::chrono::steady_clock::time_point;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    virtual SteadyTime Now() const = 0;
    virtual WallTime WallNow() const = 0;
    // Returns once `duration` of this clock's time has passed.
    virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// The system's clocks; one instance for the whole process.
Clock& SystemClock();

// Starts a unit's worker thread. The command-line tool's keeps the stop signals away from
// the workers, so that they always reach the thread that watches for them.
using WorkerStarter = std::function<std::thread(std::function<void()> body)>;

// A plain std::thread.
WorkerStarter PlainWorkerStarter();

}  // namespace fwu::station
