// Downloads to several devices at once: one worker thread and one engine (CDownloader) per
// device, all with the image of one loaded downloader, over one transport. A unit that fails
// or disappears ends on its own; the others go on.
//
// The calling thread starts units, collects those that have ended and, once a stop is asked,
// asks the running ones to stop between two reports; when they do not stop in time (a write
// stalled in its device), it gives them up. Snapshot() may be called from any thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DownloadFlow.h"
#include "FirmwareImage.h"
#include "HidTransport.h"
#include "StationInputs.h"
#include "StationObserver.h"

namespace fwu::station {

// What the units' workers use. Every reference must outlive the runner, and the process when
// a unit has been given up (UnitRunner::AbandonRunning).
struct UnitServices {
    HidTransport& transport;
    StopSource& stop;
    Clock& clock;
    // Asked after a download reported success: what is wrong with what the device received,
    // or nothing; empty: not asked (a real device cannot be read back). From a worker thread.
    std::function<std::optional<std::string>(const DeviceIdentity&, const Image&)> checkReceived;
    WorkerStarter startWorker = PlainWorkerStarter();
    // Asked first, before the unit is opened: the outcome it ends with untouched (the
    // station's history says to leave it), or nothing to flash it. From a worker thread;
    // empty: every unit is flashed.
    std::function<std::optional<DownloadOutcome>(const InterfaceInfo&)> triage = {};
};

// When a stop asked of running downloads is no longer waited for: at StopNow(), or a moment
// after the first ask. A download stops between two reports at once; one that does not is
// blocked in a write that nothing cuts short, which would hold the station for its whole
// write timeout. Used by the thread that collects the units.
class StopGrace {
public:
    StopGrace(const StopSource& stop, const Clock& clock);
    bool Over();  // false while no stop has been asked

private:
    const StopSource& stop;
    const Clock& clock;
    std::optional<Clock::SteadyTime> firstAsked;
};

class UnitRunner {
public:
    // `services` and `loaded` must outlive the runner.
    UnitRunner(UnitServices services, const CDownloader& loaded,
               std::chrono::milliseconds writeTimeout);
    ~UnitRunner();  // stops and joins what still runs; a given-up worker is left to itself
    UnitRunner(const UnitRunner&) = delete;
    UnitRunner& operator=(const UnitRunner&) = delete;

    // Starts a download to `device`. A device the system has just created may not be
    // openable for a moment (udev sets its permissions shortly after the node appears): the
    // worker retries the opening for a while before it fails the unit. A unit that a stop
    // reaches before its first report is left untouched.
    void Start(const InterfaceInfo& device);
    bool IsRunning(const std::string& path) const;
    int RunningCount() const;

    // Waits at most `atMost` for a unit to end; returns the outcomes of the units that have
    // ended since the last call, in the order they ended.
    std::vector<DownloadOutcome> TakeFinished(std::chrono::milliseconds atMost);
    // Asks every running unit to stop before its next report.
    void StopAll();
    // Gives up every unit still running: each ends now as stopped, with the reports it has
    // written (AbandonedOutcome), and its worker is left to itself, still using the services
    // and `loaded`: the caller must then keep them alive for good, or end the process.
    std::vector<DownloadOutcome> AbandonRunning();
    bool Abandoned() const;

    // Every running unit, in the order they started. Any thread; holds the runner's lock only
    // to copy, never while a unit does I/O.
    std::vector<UnitSnapshot> Snapshot() const;

private:
    struct Unit;
    struct Shared;
    static void Run(Shared& shared, Unit& unit);
    static void End(Shared& shared, Unit& unit, DownloadOutcome outcome);

    const CDownloader& loaded;
    std::chrono::milliseconds writeTimeout;
    // What a worker uses, kept alive by a worker that has been given up.
    std::shared_ptr<Shared> shared;
};

}  // namespace fwu::station
