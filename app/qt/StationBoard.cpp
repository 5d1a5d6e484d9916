/*
 * Holds what the station window draws. TileFor finds or appends tiles by key, a bounded deque
 * keeps the rows of ended units, and the counts are the last ones the station sent. UnitStarted,
 * UnitProgress and UnitEnded rewrite a tile in place. UnitEnded and UnitRecovered also add a row
 * through Remember, which drops the oldest beyond kRecentUnits, and Counters derives a rate from
 * the counts and the start time.
 */
#include "StationBoard.h"

#include <algorithm>
#include <utility>

#include "UnitResult.h"

namespace fwu::qt {

std::string_view TileStateWord(TileState state) {
    switch (state) {
        case TileState::kWaiting: return "waiting";
        case TileState::kFlashing: return "flashing";
        case TileState::kPassed: return "PASSED";
        case TileState::kFailed: return "FAILED";
        case TileState::kRefused: return "REFUSED";
        case TileState::kStopped: return "STOPPED";
        case TileState::kUnknown: return "UNKNOWN";
        case TileState::kSkipped: return "SKIPPED";
    }
    // A value outside the enum reads as a failure.
    return "FAILED";
}

TileState EndState(DownloadCode code) {
    switch (station::ResultOf(code)) {
        case station::UnitResult::kPassed: return TileState::kPassed;
        case station::UnitResult::kStopped: return TileState::kStopped;
        case station::UnitResult::kRefused: return TileState::kRefused;
        case station::UnitResult::kFailed: return TileState::kFailed;
        case station::UnitResult::kSkipped: return TileState::kSkipped;
    }
    // Any result outside the switch is shown as a failure.
    return TileState::kFailed;
}

std::string TileKey(const DeviceIdentity& device) {
    // Successive units on one port share a tile; a device without a port gets a tile per node
    // path.
    return device.usbPort.empty() ? device.path : device.usbPort;
}

StationBoard::StationBoard(std::chrono::steady_clock::time_point started_) : started(started_) {}

Tile& StationBoard::TileFor(const DeviceIdentity& device) {
    const std::string key = TileKey(device);
    const auto found =
        std::find_if(tiles.begin(), tiles.end(), [&](const Tile& tile) { return tile.key == key; });
    if (found != tiles.end()) return *found;
    // An unknown key appends a waiting tile at the end, which keeps tiles in order of first
    // appearance. The returned reference holds only until the next push_back.
    tiles.push_back(Tile{key, {}, TileState::kWaiting, 0, 0, {}});
    return tiles.back();
}

void StationBoard::AddPort(const std::string& port) {
    // A device with only usbPort set keys to that port, so the tile waits before any unit and a
    // later unit on that port lands on it.
    DeviceIdentity placeholder;
    placeholder.usbPort = port;
    TileFor(placeholder);
}

void StationBoard::UnitStarted(const DeviceIdentity& device, int reportsTotal) {
    Tile& tile = TileFor(device);
    // The whole tile is replaced, keeping only the key, so the previous unit's progress and reason
    // are cleared.
    tile = Tile{tile.key, device, TileState::kFlashing, 0, reportsTotal, {}};
}

void StationBoard::UnitProgress(const std::string& path, int reportsSent, int reportsTotal) {
    for (Tile& tile : tiles) {
        // Matches by node path rather than key, and only tiles still flashing, so a snapshot
        // arriving after UnitEnded cannot undo the end state.
        if (tile.state != TileState::kFlashing || tile.device.path != path) continue;
        tile.reportsSent = reportsSent;
        tile.reportsTotal = reportsTotal;
    }
}

void StationBoard::UnitEnded(std::chrono::system_clock::time_point finished,
                             const DownloadOutcome& outcome, const UnitCounts& counts_) {
    // The counts are taken whole from the station, not incremented here.
    counts = counts_;
    const TileState result = EndState(outcome.code);
    // A reason is kept only when the unit was not sent; kSent clears it even if the outcome
    // carries one.
    const std::string reason = outcome.code == DownloadCode::kSent ? std::string() : outcome.reason;
    Tile& tile = TileFor(outcome.device);
    tile =
        Tile{tile.key, outcome.device, result, outcome.reportsSent, outcome.reportsTotal, reason};
    Remember(UnitRow{finished, outcome.device, result, outcome.duration, reason});
}

void StationBoard::UnitRecovered(std::chrono::system_clock::time_point unitStarted,
                                 const DeviceIdentity& device, const std::string& reason) {
    ++recovered;
    // A recovered unit touches no tile and no count, only the rows; its time is the unit's start
    // and its duration stays zero.
    Remember(UnitRow{unitStarted, device, TileState::kUnknown, {}, reason, true});
}

void StationBoard::Remember(UnitRow row) {
    recent.push_back(std::move(row));
    if (recent.size() > kRecentUnits) recent.pop_front();
}

BoardCounters StationBoard::Counters(std::chrono::steady_clock::time_point now) const {
    BoardCounters counters{counts, 0};
    const double hours = std::chrono::duration<double, std::ratio<3600>>(now - started).count();
    // No elapsed time leaves the rate at 0 rather than dividing by zero. For example, 30 ended
    // units after 30 minutes give 30 / 0.5 = 60 per hour.
    if (hours > 0) counters.unitsPerHour = counts.Total() / hours;
    return counters;
}

int StationBoard::Running() const {
    return static_cast<int>(std::count_if(tiles.begin(), tiles.end(), [](const Tile& tile) {
        return tile.state == TileState::kFlashing;
    }));
}

}  // namespace fwu::qt
