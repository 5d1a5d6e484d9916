// What the station window draws: one tile per USB port (per node where the system names no
// port) with the unit on it, the counters and the units that ended last. Fed by the
// station's events in the core's types, on the window's thread only; it decides nothing
// about outcomes itself (the result of a unit is the station's word for it).
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "DeviceIdentity.h"
#include "DownloadFlow.h"

namespace fwu::qt {

// kUnknown is no tile's: it is the result of a unit an earlier run left unfinished.
enum class TileState { kWaiting, kFlashing, kPassed, kFailed, kRefused, kStopped, kUnknown,
                       kSkipped };

// "waiting", "flashing", "PASSED", "FAILED", "REFUSED", "STOPPED", "UNKNOWN", "SKIPPED".
std::string_view TileStateWord(TileState state);
// The state a unit ends in: the station's result of its outcome (station::ResultOf).
TileState EndState(DownloadCode code);

struct Tile {
    std::string key;        // the USB port, or the node's path when no port is known
    DeviceIdentity device;  // the unit on it, or the last one; empty while none came
    TileState state = TileState::kWaiting;
    int reportsSent = 0;
    int reportsTotal = 0;
    std::string reason;  // why the last unit did not pass
};

struct UnitRow {
    std::chrono::system_clock::time_point finished;
    DeviceIdentity device;
    TileState result = TileState::kFailed;
    std::chrono::milliseconds duration{0};
    std::string reason;
    // A unit an earlier run of the station left unfinished, logged as unknown at this start:
    // `finished` is when it started, its duration is not known.
    bool recovered = false;
};

// The station's counts of the units that have ended (it decides what each counts as).
struct UnitCounts {
    int passed = 0;
    int failed = 0;  // refused units too
    int stopped = 0;
    int skipped = 0;  // not flashed: their record says they have the file
    int Total() const { return passed + failed + stopped + skipped; }
};

struct BoardCounters {
    UnitCounts units;
    double unitsPerHour = 0;  // ended units over the time since the station started
};

class StationBoard {
public:
    static constexpr std::size_t kRecentUnits = 200;

    explicit StationBoard(std::chrono::steady_clock::time_point started);

    // A port the station owns (--port): its tile waits before any unit comes.
    void AddPort(const std::string& port);
    void UnitStarted(const DeviceIdentity& device, int reportsTotal);
    // What the station's snapshot says of a running unit; ignored for one that has ended.
    void UnitProgress(const std::string& path, int reportsSent, int reportsTotal);
    // `counts`: the station's, this unit included.
    void UnitEnded(std::chrono::system_clock::time_point finished, const DownloadOutcome& outcome,
                   const UnitCounts& counts);
    // A row the log got at the start for a unit an earlier run left unfinished: a row of its
    // own (result kUnknown), on no tile and in no count of this run's units.
    void UnitRecovered(std::chrono::system_clock::time_point unitStarted,
                       const DeviceIdentity& device,
                       const std::string& reason);

    // In the order their first unit came.
    const std::vector<Tile>& Tiles() const { return tiles; }
    // Oldest first, at most kRecentUnits.
    const std::deque<UnitRow>& Recent() const { return recent; }
    BoardCounters Counters(std::chrono::steady_clock::time_point now) const;
    int Running() const;
    int Recovered() const { return recovered; }

private:
    Tile& TileFor(const DeviceIdentity& device);
    void Remember(UnitRow row);

    std::chrono::steady_clock::time_point started;
    std::vector<Tile> tiles;
    std::deque<UnitRow> recent;
    UnitCounts counts;
    int recovered = 0;
};

// The key of the tile a unit goes to.
std::string TileKey(const DeviceIdentity& device);

}  // namespace fwu::qt
