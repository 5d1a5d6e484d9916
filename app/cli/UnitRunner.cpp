#include "UnitRunner.h"

#include <algorithm>
#include <utility>

#include "Platform.h"
#include "ReportFraming.h"

namespace fwu::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How long a new node may stay unopenable before its unit fails, and how often it is tried.
constexpr std::chrono::milliseconds kOpenGrace{3000};
constexpr std::chrono::milliseconds kOpenRetry{100};

}  // namespace

struct UnitRunner::Unit {
    explicit Unit(HidTransport& transport) : downloader(transport) {}

    InterfaceInfo device;
    CDownloader downloader;
    std::thread worker;
    bool done = false;
};

UnitRunner::UnitRunner(DeviceSource& source_, const CDownloader& loaded_,
                       std::chrono::milliseconds writeTimeout_)
    : source(source_), loaded(loaded_), writeTimeout(writeTimeout_) {}

UnitRunner::~UnitRunner() {
    StopAll();
    for (const std::unique_ptr<Unit>& unit : units) {
        if (unit->worker.joinable()) unit->worker.join();
    }
}

void UnitRunner::Start(const InterfaceInfo& device) {
    auto unit = std::make_unique<Unit>(source.Transport());
    unit->device = device;
    unit->downloader.UseImageOf(loaded);
    unit->downloader.SetWriteTimeout(writeTimeout);
    Unit& started = *unit;
    {
        std::lock_guard lock(mutex);
        units.push_back(std::move(unit));
    }
    started.worker = StartWorkerThread([this, &started] { Run(started); });
}

// Worker thread: a stop asked while the node is not yet openable ends the wait, and the
// flow then leaves the device untouched.
void UnitRunner::Run(Unit& unit) {
    const Clock::time_point until = Clock::now() + kOpenGrace;
    InterfaceInfo device = unit.device;  // only this thread writes unit.device
    const auto stopAsked = [&unit] {
        if (InterruptRequested()) unit.downloader.RequestStop();
        return unit.downloader.StopRequested();
    };
    while (!device.canOpen && Clock::now() < until && !stopAsked()) {
        std::this_thread::sleep_for(kOpenRetry);
        DeviceSelector same;
        same.path = device.path;
        const std::vector<InterfaceInfo> now = Select(source.SupportedInterfaces(), same);
        if (now.empty()) break;  // gone again
        device = now.front();
        std::lock_guard lock(mutex);
        unit.device = device;
    }
    DownloadRequest request;
    request.devicePath = device.path;
    request.checkReceived = [this, &unit](const DeviceIdentity& identity) {
        return source.CheckReceived(identity, unit.downloader.GetImage());
    };
    stopAsked();
    DownloadOutcome outcome = RunDownloadFlow(unit.downloader, request);
    unit.downloader.CloseDevice();
    if (outcome.code == DownloadCode::kNoDevice) {
        // Gone between the listing and the opening: still the unit it was.
        outcome.code = DownloadCode::kCannotOpen;
        outcome.device = IdentityOf(device);
    } else if (outcome.code == DownloadCode::kStopped && outcome.reportsSent == 0 &&
               !outcome.device.kind) {
        // Stopped before it was opened: the unit it was, and the reports it would have had.
        outcome.device = IdentityOf(device);
        if (outcome.device.kind) outcome.reportsTotal = ReportCount(*outcome.device.kind);
    }
    std::lock_guard lock(mutex);
    unit.done = true;
    finished.push_back(std::move(outcome));
    ended.notify_all();
}

bool UnitRunner::IsRunning(const std::string& path) const {
    std::lock_guard lock(mutex);
    return std::any_of(units.begin(), units.end(), [&](const std::unique_ptr<Unit>& unit) {
        return !unit->done && unit->device.path == path;
    });
}

int UnitRunner::RunningCount() const {
    std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(units.begin(), units.end(),
                                          [](const std::unique_ptr<Unit>& unit) { return !unit->done; }));
}

std::vector<DownloadOutcome> UnitRunner::TakeFinished(std::chrono::milliseconds atMost) {
    std::unique_lock lock(mutex);
    ended.wait_for(lock, atMost, [this] { return !finished.empty(); });
    // Ended workers are joined here, so that no thread outlives its unit.
    for (auto it = units.begin(); it != units.end();) {
        if (!(*it)->done) {
            ++it;
            continue;
        }
        std::unique_ptr<Unit> unit = std::move(*it);
        it = units.erase(it);
        lock.unlock();
        unit->worker.join();
        lock.lock();
    }
    return std::exchange(finished, {});
}

void UnitRunner::StopAll() {
    std::lock_guard lock(mutex);
    for (const std::unique_ptr<Unit>& unit : units) {
        if (!unit->done) unit->downloader.RequestStop();
    }
}

}  // namespace fwu::cli
