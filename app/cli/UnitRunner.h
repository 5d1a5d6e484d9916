// Downloads to several devices at once: one worker thread and one engine (CDownloader) per
// device, all with the image of one loaded downloader, over one transport. A unit that fails
// or disappears ends on its own; the others go on.
//
// The calling thread starts units, collects those that have ended and, on Ctrl-C, asks the
// running ones to stop between two reports. Workers never receive Ctrl-C themselves.
#pragma once

#include <chrono>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DeviceSource.h"
#include "DownloadFlow.h"

namespace fwu::cli {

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

private:
    struct Unit;
    void Run(Unit& unit);

    DeviceSource& source;
    const CDownloader& loaded;
    std::chrono::milliseconds writeTimeout;
    mutable std::mutex mutex;
    std::condition_variable ended;
    std::list<std::unique_ptr<Unit>> units;
    std::vector<DownloadOutcome> finished;
};

}  // namespace fwu::cli
