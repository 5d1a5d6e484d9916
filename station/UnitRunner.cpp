/*
 * Runs each started device as a unit of its own: Start makes a Unit whose engine uses the loaded
 * image and hands it to a worker from startWorker, which triages it, waits for its node to open,
 * runs the download flow and posts the outcome through End. The calling thread collects outcomes
 * with TakeFinished, which also joins ended workers, asks for stops with StopAll, and with
 * AbandonRunning tells stuck units as stopped at once. Shared holds the unit list and the outcomes
 * not yet taken under one mutex; each worker holds Shared and its Unit by shared_ptr, so both
 * outlive a runner that gave it up.
 */
#include "UnitRunner.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

#include "ReportFraming.h"

namespace fwu::station {

namespace {

// How long a new node may stay unopenable before its unit fails, and how often it is tried.
constexpr std::chrono::milliseconds kOpenGrace{3000};
// With kOpenGrace that is about 30 listings, one every 100 ms, before the unit fails.
constexpr std::chrono::milliseconds kOpenRetry{100};
// How long a stop waits for the downloads to end between two reports before giving them up:
// with the caller's polling, the station ends within a second of the stop.
constexpr std::chrono::milliseconds kStopWait{500};

// Shows nothing (the runner's caller tells the outcome); tells when the sending begins.
class BeginningView : public DownloadView {
public:
    explicit BeginningView(std::atomic<bool>& begun_) : begun(begun_) {}
    // Written by the worker and read by Snapshot and AbandonRunning, hence an atomic flag.
    void Started(const DeviceIdentity&, int) override { begun.store(true); }
    void Ended(const DownloadOutcome&) override {}

private:
    std::atomic<bool>& begun;
};

// A device of unknown kind has 0 reports.
int ReportsOf(const DeviceIdentity& device) { return device.kind ? ReportCount(*device.kind) : 0; }

std::chrono::milliseconds Since(const Clock& clock, Clock::SteadyTime start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock.Now() - start);
}

}  // namespace

StopGrace::StopGrace(const StopSource& stop_, const Clock& clock_) : stop(stop_), clock(clock_) {}

// Example: a stop asked at t=0 ms records 0 on the first call; Over stays false until t=500 ms,
// unless StopNow comes sooner.
bool StopGrace::Over() {
    if (!stop.StopAsked()) return false;
    if (!firstAsked) firstAsked = clock.Now();
    return stop.StopNow() || clock.Now() - *firstAsked >= kStopWait;
}

struct UnitRunner::Unit {
    Unit(HidTransport& transport, Clock::SteadyTime started_)
        : downloader(transport), started(started_) {}

    InterfaceInfo device;
    CDownloader downloader;
    std::thread worker;
    Clock::SteadyTime started;
    std::atomic<bool> begun{false};
    // done and abandoned change only under the mutex; done means the outcome is in finished or was
    // already given by AbandonRunning.
    bool done = false;
    bool abandoned = false;
};

struct UnitRunner::Shared {
    explicit Shared(UnitServices services_) : services(std::move(services_)) {}

    UnitServices services;
    std::mutex mutex;
    std::condition_variable ended;
    // A list: its iterators stay valid when Start pushes a unit while TakeFinished has dropped the
    // lock to join.
    std::list<std::shared_ptr<Unit>> units;
    std::vector<DownloadOutcome> finished;
};

UnitRunner::UnitRunner(UnitServices services, const CDownloader& loaded_,
                       std::chrono::milliseconds writeTimeout_)
    : loaded(loaded_), writeTimeout(writeTimeout_),
      shared(std::make_shared<Shared>(std::move(services))) {}

UnitRunner::~UnitRunner() {
    // Asked first, so running downloads end between two reports and the joins below do not wait
    // out whole downloads.
    StopAll();
    for (const std::shared_ptr<Unit>& unit : shared->units) {
        if (unit->abandoned) {
            // A given-up worker may be blocked in a write; joining it could hold the destructor
            // for good.
            unit->worker.detach();
        } else if (unit->worker.joinable()) {
            unit->worker.join();
        }
    }
}

void UnitRunner::Start(const InterfaceInfo& device) {
    // Taken before the worker runs, so elapsed time includes triage and the wait for the node.
    auto unit = std::make_shared<Unit>(shared->services.transport, shared->services.clock.Now());
    unit->device = device;
    unit->downloader.UseImageOf(loaded);
    unit->downloader.SetWriteTimeout(writeTimeout);
    {
        // Listed before its worker starts, so IsRunning sees the path from the moment Start
        // returns.
        std::lock_guard lock(shared->mutex);
        shared->units.push_back(unit);
    }
    unit->worker = shared->services.startWorker([state = shared, unit] { Run(*state, *unit); });
}

// Worker thread: a stop asked while the node is not yet openable ends the wait, and the
// flow then leaves the device untouched.
void UnitRunner::Run(Shared& shared, Unit& unit) {
    UnitServices& services = shared.services;
    if (services.triage) {
        // A unit triage settles is never opened; begun stays false.
        if (std::optional<DownloadOutcome> untouched = services.triage(unit.device)) {
            End(shared, unit, std::move(*untouched));
            return;
        }
    }
    const Clock::SteadyTime until = services.clock.Now() + kOpenGrace;
    // IsRunning and Snapshot read unit.device under the mutex, so the write below takes it; this
    // thread's own reads need none.
    InterfaceInfo device = unit.device;  // only this thread writes unit.device
    const auto stopAsked = [&] {
        // Turns the station's stop into this engine's stop, which the flow and Snapshot read.
        if (services.stop.StopAsked()) unit.downloader.RequestStop();
        return unit.downloader.StopRequested();
    };
    // Example: a node that stays unopenable is listed again every 100 ms; one that drops out of
    // the listing ends the wait at once, and the flow's kNoDevice then becomes kCannotOpen.
    while (!device.canOpen && services.clock.Now() < until && !stopAsked()) {
        services.clock.Sleep(kOpenRetry);
        DeviceSelector same;
        same.path = device.path;
        const std::vector<InterfaceInfo> now =
            Select(SupportedOnly(services.transport.ListInterfaces().interfaces), same);
        if (now.empty()) break;  // gone again
        device = now.front();
        std::lock_guard lock(shared.mutex);
        unit.device = device;
    }
    BeginningView view(unit.begun);
    DownloadRequest request;
    request.devicePath = device.path;
    if (services.checkReceived) {
        request.checkReceived = [&services, &unit](const DeviceIdentity& identity) {
            return services.checkReceived(identity, unit.downloader.GetImage());
        };
    }
    // Once more, for a stop asked after the loop or when the loop never ran, so the flow sees it
    // before the first report.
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
        // reportsTotal is set only when the kind is known.
        if (outcome.device.kind) outcome.reportsTotal = ReportsOf(outcome.device);
    }
    End(shared, unit, std::move(outcome));
}

void UnitRunner::End(Shared& shared, Unit& unit, DownloadOutcome outcome) {
    std::lock_guard lock(shared.mutex);
    if (unit.abandoned) return;  // already told as stopped
    unit.done = true;
    // Pushed under the lock in the order units end, which is the order TakeFinished returns them.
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
    // Returns at once when outcomes wait, else at the first End or after atMost.
    shared->ended.wait_for(lock, atMost, [this] { return !shared->finished.empty(); });
    // Ended workers are joined here, so that no thread outlives its unit.
    std::list<std::shared_ptr<Unit>>& units = shared->units;
    for (auto it = units.begin(); it != units.end();) {
        // Given-up units stay listed, never joined here (their workers may never end); Abandoned
        // depends on them staying.
        if (!(*it)->done || (*it)->abandoned) {
            ++it;
            continue;
        }
        std::shared_ptr<Unit> unit = std::move(*it);
        it = units.erase(it);
        // Dropped while joining, so other workers' End and Snapshot callers are not held while one
        // thread exits.
        lock.unlock();
        unit->worker.join();
        lock.lock();
    }
    // Empties finished, so each outcome is returned once.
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
        // Both flags keep the unit out of RunningCount and TakeFinished's joins, and make its
        // later End a no-op, so it is told once.
        unit->done = unit->abandoned = true;
        given.push_back(AbandonedOutcome(IdentityOf(unit->device), unit->begun.load(),
                                         unit->downloader.GetReportsSent(),
                                         Since(shared->services.clock, unit->started)));
    }
    return given;
}

bool UnitRunner::Abandoned() const {
    std::lock_guard lock(shared->mutex);
    // True for the rest of the runner's life once any unit has been given up, since none is ever
    // removed.
    return std::any_of(shared->units.begin(), shared->units.end(),
                       [](const std::shared_ptr<Unit>& unit) { return unit->abandoned; });
}

std::vector<UnitSnapshot> UnitRunner::Snapshot() const {
    std::vector<UnitSnapshot> running;
    std::lock_guard lock(shared->mutex);
    for (const std::shared_ptr<Unit>& unit : shared->units) {
        if (unit->done) continue;
        UnitSnapshot seen;
        seen.device = IdentityOf(unit->device);
        // Stopping outranks flashing; a unit neither stopping nor begun keeps the snapshot's
        // default stage.
        if (unit->downloader.StopRequested()) {
            seen.stage = UnitStage::kStopping;
        } else if (unit->begun.load()) {
            seen.stage = UnitStage::kFlashing;
        }
        seen.reportsSent = unit->downloader.GetReportsSent();
        seen.reportsTotal = ReportsOf(seen.device);
        seen.elapsed = Since(shared->services.clock, unit->started);
        running.push_back(std::move(seen));
    }
    return running;
}

}  // namespace fwu::station
