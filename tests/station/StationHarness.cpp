/*
 * Implements the station test harness: a clock that moves only when a test advances it, device
 * changes posted on demand, an observer that records each event under a lock and wakes waiters,
 * and a fixture that loads a small HEX file, runs the station on its own thread and tears it down.
 * Each helper pairs a mutex with a condition variable, so the station's thread can block in Sleep
 * or WaitForChange while the test thread advances, announces or waits on what was recorded. The
 * test-side waits are bounded by kEventTimeout, so a hung station fails a test instead of stalling
 * it.
 */
#include "StationHarness.h"

#include <utility>

#include <fmt/core.h>

namespace fwu::test {

namespace {

// A firmware file of a few bytes: every kind of device takes it.
std::string SmallHexFile() {
    return HexRecord(0, 0, {0x12, 0x34, 0x56, 0x78}) + "\n:00000001FF\n";
}

}  // namespace

// Polls each millisecond; the deadline is read only after done fails, so a condition already true
// returns at once.
bool WaitUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kEventTimeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// --- FakeClock ---------------------------------------------------------------------------

station::Clock::SteadyTime FakeClock::Now() const {
    std::lock_guard lock(mutex);
    // Steady time starts an hour past the clock's epoch, plus whatever Advance has added.
    return SteadyTime(std::chrono::hours(1)) + offset;
}

station::Clock::WallTime FakeClock::WallNow() const {
    std::lock_guard lock(mutex);
    // 2026-12-16T17:03:04Z
    return WallTime(std::chrono::seconds(1797440584)) + offset;
}

void FakeClock::Sleep(std::chrono::milliseconds duration) {
    std::unique_lock lock(mutex);
    // The wake-up point is fixed on entry: a 100 ms sleep begun at offset 50 ms returns once the
    // offset reaches 150 ms.
    const std::chrono::milliseconds until = offset + duration;
    // Counting and notifying before the wait lets WaitForSleepers, which waits on the same
    // condition variable, see this thread arrive.
    ++sleepers;
    moved.notify_all();
    moved.wait(lock, [&] { return released || offset >= until; });
    --sleepers;
}

void FakeClock::Advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex);
    // Wakes every sleeper to compare the new offset with its own end.
    offset += duration;
    moved.notify_all();
}

bool FakeClock::WaitForSleepers(int count) {
    std::unique_lock lock(mutex);
    return moved.wait_for(lock, kEventTimeout, [&] { return sleepers >= count; });
}

void FakeClock::Release() {
    std::lock_guard lock(mutex);
    // The fixture's destructor calls this before joining, so a station thread left in Sleep can
    // finish.
    released = true;
    moved.notify_all();
}

// --- ScriptedChanges ---------------------------------------------------------------------

void ScriptedChanges::Announce() {
    std::lock_guard lock(mutex);
    pending = true;
    announced.notify_all();
}

bool ScriptedChanges::WaitForChange(std::chrono::milliseconds atMost) {
    std::unique_lock lock(mutex);
    // Several announcements before one wait give a single true; exchange clears the flag, and
    // false means nothing was announced within atMost.
    announced.wait_for(lock, atMost, [&] { return pending; });
    return std::exchange(pending, false);
}

// --- RecordingObserver -------------------------------------------------------------------

void RecordingObserver::Note(const std::function<void()>& change) {
    // The change runs under the lock before waiters wake, so a WaitFor predicate never sees a
    // half-made update.
    std::lock_guard lock(mutex);
    change();
    seen.notify_all();
}

void RecordingObserver::Began(const station::Beginning&) {
    Note([&] { events.push_back("began"); });
}

void RecordingObserver::UnitStarted(const station::UnitStart& start) {
    Note([&] {
        events.push_back("start " + start.device.path);
        starts.push_back(start);
    });
}

void RecordingObserver::UnitRecovered(const station::UnitRecord& unit) {
    Note([&] {
        events.push_back("recovered " + unit.outcome.device.path);
        recovered.push_back(unit);
    });
}

void RecordingObserver::UnitEnded(const station::UnitEnd& end) {
    Note([&] {
        events.push_back("end " + end.record.outcome.device.path);
        ends.push_back(end);
    });
}

void RecordingObserver::LogFailed(const station::LogFailure& failure) {
    Note([&] {
        events.push_back("log failed");
        logFailures.push_back(failure);
    });
}

void RecordingObserver::Ended(const station::Summary&) {
    Note([&] { events.push_back("ended"); });
}

bool RecordingObserver::WaitFor(const std::function<bool(const RecordingObserver&)>& done) {
    std::unique_lock lock(mutex);
    // The predicate runs with the mutex held, so it may read the recorded vectors directly.
    return seen.wait_for(lock, kEventTimeout, [&] { return done(*this); });
}

bool RecordingObserver::WaitForEnds(std::size_t count) {
    return WaitFor([count](const RecordingObserver& s) { return s.ends.size() >= count; });
}

// --- StationTest -------------------------------------------------------------------------

SimulatedInterface UnitAt(const std::string& path, const std::string& serial, DeviceKind kind) {
    // The port follows the path: path "3" gives port "1-3".
    SimulatedInterface unit = SimulatedDeviceOf(kind);
    unit.path = path;
    unit.serialNumber = serial;
    unit.usbPort = "1-" + path;
    return unit;
}

StationTest::StationTest() {
    // Loading here gives Start the image and checksum it hands the station; a failed load is
    // reported without stopping the fixture.
    WriteFile(dir / "fw.hex", SmallHexFile());
    EXPECT_TRUE(loaded.LoadHexFile(dir / "fw.hex")) << loaded.GetFileReport().message;
}

StationTest::~StationTest() {
    stop.Request();
    stop.Request();
    // Releasing the clock keeps the join below from waiting on fake time; the station is destroyed
    // only after its thread has ended.
    clock.Release();
    if (thread.joinable()) thread.join();
    station.reset();
}

station::RecordState KeptRecord::State() const {
    std::lock_guard lock(mutex);
    return state;
}

station::RecordState KeptRecord::Finish(bool& leftRunning) {
    // Counts calls so a test can check how often the record was finished, and reports leaveRunning
    // as the test set it.
    ++finishes;
    leftRunning = leaveRunning;
    return State();
}

void KeptRecord::SetState(const station::RecordState& state_) {
    std::lock_guard lock(mutex);
    state = state_;
}

void StationTest::Start(station::StationSettings settings) {
    // Empty settings default to the fixture's fw.hex and its checksum as the low 16 bits in four
    // uppercase hex digits.
    if (settings.file.empty()) settings.file = (dir / "fw.hex").string();
    if (settings.checksum.empty()) settings.checksum = fmt::format("{:04X}", loaded.GetChecksum() & 0xFFFF);
    station::UnitServices services{
        sim, stop, clock,
        [this](const DeviceIdentity& device, const Image& image) {
            // A unit passes only when the simulated transport says the device at that path
            // received this image.
            return sim.CheckReceived(device.path, image);
        }};
    station = std::make_unique<station::Station>(std::move(settings), loaded, std::move(services),
                                                 changes, seen, record);
    // The summary is kept in ended for Finish to return after the join.
    thread = std::thread([this] { ended = station->Run(); });
    // Start returns once any event, normally "began", is seen, so a test acts on a running
    // station.
    ASSERT_TRUE(seen.WaitFor([](const RecordingObserver& s) { return !s.events.empty(); }));
}

station::Summary StationTest::Finish() {
    // On timeout the thread is left for the destructor, which releases the clock before joining.
    if (!seen.WaitFor([](const RecordingObserver& s) {
            return !s.events.empty() && s.events.back() == "ended";
        })) {
        ADD_FAILURE() << "the station did not end";
        return {};
    }
    thread.join();
    return *ended;
}

station::Summary StationTest::StopAndFinish() {
    stop.Request();
    return Finish();
}

int StationTest::Add(SimulatedInterface unit) {
    const int index = sim.Add(std::move(unit));
    // Announcing after the add means the station's next WaitForChange finds the unit already
    // present.
    changes.Announce();
    return index;
}

}  // namespace fwu::test
