// Runs the production station for a StationWindow: Station::Run on a worker thread of its
// own, every observer call queued to the window's thread, Snapshot and Stop answered from
// the window's thread without waiting. The worker reaches the window only through queued
// calls, so the window is served while the station runs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "DeviceChanges.h"
#include "Station.h"
#include "StationWindow.h"

namespace fwu::qt {

class StationSession : public StationControl {
public:
    using CheckReceived =
        std::function<std::optional<std::string>(const DeviceIdentity&, const Image&)>;

    // `window`, `loaded`, `transport` and `record` (when given) must outlive the session.
    // `loaded` holds the file, judged fit to flash (station::PrepareFile).
    StationSession(StationWindow& window, station::StationSettings settings,
                   const CDownloader& loaded, HidTransport& transport,
                   std::unique_ptr<DeviceChanges> changes, CheckReceived checkReceived = {},
                   station::RecordSink* record = nullptr);
    // Stops the station as Stop does and waits for it, unless a unit was given up (then the
    // worker is left to itself: the process must end at once, see Abandoned).
    ~StationSession() override;
    StationSession(const StationSession&) = delete;
    StationSession& operator=(const StationSession&) = delete;

    // Starts the station; the window starts polling.
    void Start();
    // A stop gave up a unit still blocked in a write: its worker may still use the transport
    // and the loaded file, so the program ends the process rather than destroy them.
    bool Abandoned() const;
    // The station's end, as its Summary says it (the exit status of --station): stops the
    // station first when it has not ended, and waits for it. Window's thread; once started.
    ExitStatus Finish();

    void RequestStop() override { stop.Request(); }
    std::vector<RunningUnit> Snapshot() const override;
    std::optional<station::RecordState> Record() const override;

private:
    class Events;

    StationWindow& window;
    station::RecordSink* const record;
    station::FlagStopSource stop;
    std::unique_ptr<DeviceChanges> changes;
    std::unique_ptr<Events> events;
    std::unique_ptr<station::Station> station;
    std::atomic<bool> abandoned{false};
    std::atomic<ExitStatus> status{ExitStatus::kOk};
    std::thread worker;
};

}  // namespace fwu::qt
