// Downloads to several devices at once: one worker thread and one engine (CDownloader) per
// device, all with the image of one loaded downloader, over one transport. A unit that fails
// or disappears ends on its own; the others go on.
//
// The calling thread starts units, collects those that have ended and, on Ctrl-C, asks the
// running ones to stop between two reports; when they do not stop in time (a write stalled
// in its device), it gives them up. Workers never receive Ctrl-C themselves.
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DeviceSource.h"
#include "DownloadFlow.h"

namespace fwu::cli {

// When a stop asked of running downloads is no longer waited for: at a second Ctrl-C, or a
// moment after the first. A download stops between two reports at once; one that does not
// is blocked in a write that no signal cuts short, which would hold the tool for its whole
// write timeout. Used by the thread that watches for Ctrl-C.
class StopGrace {
public:
    bool Over();  // false while no stop has been asked

private:
    std::optional<std::chrono::steady_clock::time_point> firstAsked;
};

class UnitRunner {
public:
    // `source` and `loaded` must outlive the runner.
    UnitRunner(DeviceSource& source, const CDownloader& loaded,
               std::chrono::milliseconds writeTimeout);
    ~UnitRunner();  // stops and joins what still runs
    UnitRunner(const UnitRunner&) = delete;
    UnitRunner& operator=(const UnitRunner&) = delete;

    // Starts a download to `device`. A device the system has just created may not be
    // openable for a moment (udev sets its permissions shortly after the node appears): the
    // worker retries the opening for a while before it fails the unit. A unit that Ctrl-C
    // (or StopAll) reaches before its first report is left untouched.
    void Start(const InterfaceInfo& device);
    bool IsRunning(const std::string& path) const;
    int RunningCount() const;

    // Waits at most `atMost` for a unit to end; returns the outcomes of the units that have
    // ended since the last call, in the order they ended.
    std::vector<DownloadOutcome> TakeFinished(std::chrono::milliseconds atMost);
    // Asks every running unit to stop before its next report.
    void StopAll();
    // Gives up every unit still running: each ends now as stopped, with the reports it has
    // written (AbandonedOutcome), and its worker is left to itself. The caller must then
    // end the process (EndProcessNow) while `source` still lives.
    std::vector<DownloadOutcome> AbandonRunning();
    bool Abandoned() const;

private:
    struct Unit;
    struct Shared;
    static void Run(Shared& shared, Unit& unit, DeviceSource& source);

    DeviceSource& source;
    const CDownloader& loaded;
    std::chrono::milliseconds writeTimeout;
    // What a worker uses, kept alive by a worker that has been given up.
    std::shared_ptr<Shared> shared;
};

}  // namespace fwu::cli
