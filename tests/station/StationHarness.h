// What the station's tests drive it with: a clock whose time moves only when a test moves it,
// device changes that a test announces, an observer that keeps every event, and a fixture
// that runs the station on its own thread as a window does.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ImageTestFiles.h"
#include "SimulatedTransport.h"
#include "Station.h"

namespace fwu::test {

// How long a test waits for an event before it calls the station hung.
constexpr std::chrono::seconds kEventTimeout{60};

// Waits until `done` holds, looking again after every short pause; false when it never did.
bool WaitUntil(const std::function<bool()>& done);

class FakeClock : public station::Clock {
public:
    SteadyTime Now() const override;
    WallTime WallNow() const override;
    // Returns once Advance has moved the time past the end of `duration`, or at Release.
    void Sleep(std::chrono::milliseconds duration) override;

    void Advance(std::chrono::milliseconds duration);
    // Waits until `count` threads are in Sleep; false when they never were.
    bool WaitForSleepers(int count);
    // Every Sleep returns at once from now on (a test that failed must still end).
    void Release();

private:
    mutable std::mutex mutex;
    std::condition_variable moved;
    std::chrono::milliseconds offset{0};
    int sleepers = 0;
    bool released = false;
};

class ScriptedChanges : public DeviceChanges {
public:
    void Announce();
    bool WaitForChange(std::chrono::milliseconds atMost) override;

private:
    std::mutex mutex;
    std::condition_variable announced;
    bool pending = false;
};

class RecordingObserver : public station::StationObserver {
public:
    void Began(const station::Beginning& beginning) override;
    void UnitStarted(const station::UnitStart& start) override;
    void UnitRecovered(const station::UnitRecord& unit) override;
    void UnitEnded(const station::UnitEnd& end) override;
    void LogFailed(const station::LogFailure& failure) override;
    void Ended(const station::Summary& summary) override;

    // Waits until `done` holds of what has been seen; false when it never did.
    bool WaitFor(const std::function<bool(const RecordingObserver&)>& done);
    bool WaitForEnds(std::size_t count);

    // Read under WaitFor, or once the station has ended.
    // "began", "recovered PATH", "start PATH", "end PATH", "log failed", "ended"
    std::vector<std::string> events;
    std::vector<station::UnitRecord> recovered;
    std::vector<station::UnitStart> starts;
    std::vector<station::UnitEnd> ends;
    std::vector<station::LogFailure> logFailures;

private:
    void Note(const std::function<void()>& change);

    std::mutex mutex;
    std::condition_variable seen;
};

// A record that keeps what the station hands it and ends as a test says. The station's
// thread adds and finishes; a test reads once the station has ended.
class KeptRecord : public station::RecordSink {
public:
    void Add(const station::UnitRecord& unit) override { added.push_back(unit); }
    station::RecordState State() const override;
    station::RecordState Finish(bool& leftRunning) override;
    // `answer`, as a database would give it; nothing: it does not answer.
    std::optional<std::vector<station::PastFlash>> OkFlashesOf(const std::string&) override {
        return answer;
    }

    void SetState(const station::RecordState& state);

    std::vector<station::UnitRecord> added;
    int finishes = 0;
    bool leaveRunning = false;  // Finish says its worker is still in its client
    std::optional<std::vector<station::PastFlash>> answer;  // set before the station starts

private:
    mutable std::mutex mutex;
    station::RecordState state;
};

// A supported device at `path` with a serial number and a port.
SimulatedInterface UnitAt(const std::string& path, const std::string& serial,
                          DeviceKind kind = DeviceKind::kBlock64);

// The fixture's parts are public: the cases of a table act on them.
class StationTest : public testing::Test {
public:
    StationTest();
    ~StationTest() override;

    // Starts the station on its own thread and waits for it to begin (or to end, when its
    // log cannot be opened).
    void Start(station::StationSettings settings = {});
    // Waits for the station to end by itself.
    station::Summary Finish();
    // Asks the station to stop, then waits for it to end.
    station::Summary StopAndFinish();
    int Add(SimulatedInterface unit);  // plugged in and announced

    TempDir dir;
    SimulatedTransport sim;
    CDownloader loaded{sim};
    FakeClock clock;
    station::FlagStopSource stop;
    ScriptedChanges changes;
    RecordingObserver seen;
    KeptRecord kept;
    station::RecordSink* record = nullptr;  // the station's: &kept, when a test sets it
    std::unique_ptr<station::Station> station;

private:
    std::thread thread;
    std::optional<station::Summary> ended;
};

}  // namespace fwu::test
