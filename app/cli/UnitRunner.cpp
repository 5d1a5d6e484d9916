#include "UnitRunner.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "Platform.h"
#include "ReportFraming.h"

namespace fwu::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How long a new node may stay unopenable before its unit fails, and how often it is tried.
constexpr std::chrono::milliseconds kOpenGrace{3000};
constexpr std::chrono::milliseconds kOpenRetry{100};
// How long a stop waits for the downloads to end between two reports before giving them up:
// with the caller's polling, the tool ends within a second of Ctrl-C.
constexpr std::chrono::milliseconds kStopWait{500};

// Shows nothing (the runner's caller tells the outcome); tells when the sending begins.
class BeginningView : public DownloadView {
public:
    explicit BeginningView(std::atomic<bool>& begun_) : begun(begun_) {}
    void Started(const DeviceIdentity&, int) override { begun.store(true); }
    void Ended(const DownloadOutcome&) override {}

private:
    std::atomic<bool>& begun;
};

}  // namespace

bool StopGrace::Over() {
    if (!InterruptRequested()) return false;
    if (!firstAsked) firstAsked = Clock::now();
    return InterruptCount() > 1 || Clock::now() - *firstAsked >= kStopWait;
}

struct UnitRunner::Unit {
    explicit Unit(HidTransport& transport) : downloader(transport) {}

    InterfaceInfo device;
    CDownloader downloader;
    std::thread worker;
    Clock::time_point started = Clock::now();
    std::atomic<bool> begun{false};
    bool done = false;
    bool abandoned = false;
};

struct UnitRunner::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    std::list<std::shared_ptr<Unit>> units;
    std::vector<DownloadOutcome> finished;
};

UnitRunner::UnitRunner(DeviceSource& source_, const CDownloader& loaded_,
                       std::chrono::milliseconds writeTimeout_)
    : source(source_), loaded(loaded_), writeTimeout(writeTimeout_),
      shared(std::make_shared<Shared>()) {}

UnitRunner::~UnitRunner() {
    StopAll();
    for (const std::shared_ptr<Unit>& unit : shared->units) {
        if (unit->abandoned) {
            unit->worker.detach();
        } else if (unit->worker.joinable()) {
            unit->worker.join();
        }
    }
}

void UnitRunner::Start(const InterfaceInfo& device) {
    auto unit = std::make_shared<Unit>(source.Transport());
    unit->device = device;
    unit->downloader.UseImageOf(loaded);
    unit->downloader.SetWriteTimeout(writeTimeout);
    {
        std::lock_guard lock(shared->mutex);
        shared->units.push_back(unit);
    }
    unit->worker = StartWorkerThread(
        [state = shared, unit, &source = source] { Run(*state, *unit, source); });
}

// Worker thread: a stop asked while the node is not yet openable ends the wait, and the
// flow then leaves the device untouched.
void UnitRunner::Run(Shared& shared, Unit& unit, DeviceSource& source) {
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
        std::lock_guard lock(shared.mutex);
        unit.device = device;
    }
    BeginningView view(unit.begun);
    DownloadRequest request;
    request.devicePath = device.path;
    request.checkReceived = [&source, &unit](const DeviceIdentity& identity) {
        return source.CheckReceived(identity, unit.downloader.GetImage());
    };
    stopAsked();
    DownloadOutcome outcome = RunDownloadFlow(unit.downloader, view, request);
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
    std::lock_guard lock(shared.mutex);
    if (unit.abandoned) return;  // already told as stopped
    unit.done = true;
    shared.finished.push_back(std::move(outcome));
    shared.ended.notify_all();
}

bool UnitRunner::IsRunning(const std::string& path) const {
    std::lock_guard lock(shared->mutex);
    return std::any_of(shared->units.begin(), shared->units.end(),
                       [&](const std::shared_ptr<Unit>& unit) {
                           return !unit->done && unit->device.path == path;
                       });
}

int UnitRunner::RunningCount() const {
    std::lock_guard lock(shared->mutex);
    return static_cast<int>(std::count_if(shared->units.begin(), shared->units.end(),
                                          [](const std::shared_ptr<Unit>& unit) { return !unit->done; }));
}

std::vector<DownloadOutcome> UnitRunner::TakeFinished(std::chrono::milliseconds atMost) {
    std::unique_lock lock(shared->mutex);
    shared->ended.wait_for(lock, atMost, [this] { return !shared->finished.empty(); });
    // Ended workers are joined here, so that no thread outlives its unit.
    std::list<std::shared_ptr<Unit>>& units = shared->units;
    for (auto it = units.begin(); it != units.end();) {
        if (!(*it)->done || (*it)->abandoned) {
            ++it;
            continue;
        }
        std::shared_ptr<Unit> unit = std::move(*it);
        it = units.erase(it);
        lock.unlock();
        unit->worker.join();
        lock.lock();
    }
    return std::exchange(shared->finished, {});
}

void UnitRunner::StopAll() {
    std::lock_guard lock(shared->mutex);
    for (const std::shared_ptr<Unit>& unit : shared->units) {
        if (!unit->done) unit->downloader.RequestStop();
    }
}

std::vector<DownloadOutcome> UnitRunner::AbandonRunning() {
    std::vector<DownloadOutcome> given;
    std::lock_guard lock(shared->mutex);
    for (const std::shared_ptr<Unit>& unit : shared->units) {
        if (unit->done) continue;
        unit->done = unit->abandoned = true;
        given.push_back(AbandonedOutcome(
            IdentityOf(unit->device), unit->begun.load(), unit->downloader.GetReportsSent(),
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - unit->started)));
    }
    return given;
}

bool UnitRunner::Abandoned() const {
    std::lock_guard lock(shared->mutex);
    return std::any_of(shared->units.begin(), shared->units.end(),
                       [](const std::shared_ptr<Unit>& unit) { return unit->abandoned; });
}

}  // namespace fwu::cli
