/*
 * Sends unit records to the database from a thread of its own, a statement's worth of rows at a
 * time, in queue order. The owner appends rows under the mutex in Shared. The thread copies rows
 * from the front, sends them, and only then removes them, so a failed attempt retries the same
 * rows after a pause that doubles from firstPause up to lastPause. Stop sets `stopping` and waits
 * up to its grace for `done` or for a failure after the stop. It then sets `abandoned` and joins
 * the thread, or detaches it while it is still busy; the thread's own shared_ptr keeps Shared
 * alive.
 */
#include "RecordWorker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "DeviceKinds.h"
#include "RecordStore.h"

namespace fwu::record {

// A device kind that is not known becomes ""; counts and the duration in milliseconds become
// decimal text; reasonCode and signedVersion keep their defaults when empty.
RecordRow RowOf(const station::UnitRecord& record) {
    const DownloadOutcome& outcome = record.outcome;
    RecordRow row;
    row.recordId = record.recordId;
    row.station = record.station;
    row.time = station::IsoUtc(record.finished);
    row.file = record.file;
    row.checksum = record.checksum;
    row.path = outcome.device.path;
    row.port = outcome.device.usbPort;
    row.serial = outcome.device.serialNumber;
    row.kind = outcome.device.kind ? KindName(*outcome.device.kind) : "";
    row.result = station::ResultName(record);
    row.reportsSent = std::to_string(outcome.reportsSent);
    row.reportsTotal = std::to_string(outcome.reportsTotal);
    row.durationMs = std::to_string(outcome.duration.count());
    row.reason = outcome.reason;
    const std::string code(station::ReasonCodeOf(record));
    if (!code.empty()) row.reasonCode = code;
    if (!record.version.empty()) row.signedVersion = record.version;
    return row;
}

// What the worker's thread and its owner share; the thread keeps it alive after Stop.
struct RecordWorker::Shared {
    WorkerSettings settings;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<RecordRow> queue;
    WorkerState state;
    bool stopping = false;
    bool abandoned = false;  // the owner waits no longer: end after the current attempt
    bool failedSinceStop = false;  // an attempt after the stop failed: the rest waits
    bool done = false;
};

namespace {

using Shared = RecordWorker::Shared;

// Takes up to a statement's worth of rows from the front, without removing them.
std::vector<RecordRow> Front(const Shared& shared) {
    // Copies rather than removes, so rows stay queued until Note erases them after a successful
    // send; a queue shorter than kRowsPerStatement is taken whole.
    const std::size_t count = std::min(shared.queue.size(), kRowsPerStatement);
    return {shared.queue.begin(), shared.queue.begin() + static_cast<std::ptrdiff_t>(count)};
}

DbStatus SendSome(Shared& shared, std::unique_ptr<Database>& database,
                  const std::vector<RecordRow>& rows) {
    // A missing or broken connection is dropped and made anew; if that connect fails, its status
    // is returned and nothing is sent.
    if (!database || database->Broken()) {
        database.reset();
        DbStatus status = Database::Connect(shared.settings.conninfo, shared.settings.timeouts,
                                            database);
        if (!status.ok()) return status;
    }
    SendProgress progress;
    return SendRecords(*database, rows, progress);
}

void Note(Shared& shared, const DbStatus& status, std::size_t sent) {
    std::lock_guard lock(shared.mutex);
    // Erasing from the front matches the rows sent because only this thread removes rows and Add
    // only appends at the back; after a failure `sent` is 0 and nothing is erased.
    shared.queue.erase(shared.queue.begin(),
                       shared.queue.begin() + static_cast<std::ptrdiff_t>(sent));
    shared.state.sent += sent;
    shared.state.waiting = shared.queue.size();
    shared.state.answering = status.ok();
    shared.state.lastError = status.ok() ? std::string() : status.message;
    // Ends Stop's wait early, so a database that refuses after the stop does not hold the station
    // for the whole grace.
    if (!status.ok() && shared.stopping) shared.failedSinceStop = true;
    shared.changed.notify_all();
}

// Connected before the first unit ends, so that the station's end waits for no connect.
void ConnectEarly(Shared& shared, std::unique_ptr<Database>& database) {
    const DbStatus status =
        Database::Connect(shared.settings.conninfo, shared.settings.timeouts, database);
    std::lock_guard lock(shared.mutex);
    shared.state.answering = status.ok();
    shared.state.lastError = status.ok() ? std::string() : status.message;
}

void Run(const std::shared_ptr<Shared>& shared) {
    std::unique_ptr<Database> database;
    ConnectEarly(*shared, database);
    // Zero until a failure; with the defaults of 250 and 8000 ms, failures in a row pause 250,
    // 500, 1000, 2000, 4000 and then 8000 ms each, and any success resets it to zero.
    std::chrono::milliseconds pause{0};
    for (;;) {
        std::vector<RecordRow> rows;
        {
            std::unique_lock lock(shared->mutex);
            // A pause after a failure ends at the stop: one more attempt, at once.
            shared->changed.wait_for(lock, pause, [&] { return shared->stopping; });
            // The queue can be empty here only when stopping, which ends the loop; rows queued
            // before Stop are still sent until Stop abandons the thread.
            shared->changed.wait(lock, [&] { return shared->stopping || !shared->queue.empty(); });
            if (shared->queue.empty() || shared->abandoned) break;
            rows = Front(*shared);
        }
        const DbStatus status = SendSome(*shared, database, rows);
        Note(*shared, status, status.ok() ? rows.size() : 0);
        pause = status.ok() ? std::chrono::milliseconds(0)
                            : std::min(std::max(pause * 2, shared->settings.firstPause),
                                       shared->settings.lastPause);
    }
    database.reset();  // closed before `done`: nothing of libpq runs after it
    std::lock_guard lock(shared->mutex);
    shared->done = true;
    shared->changed.notify_all();
}

}  // namespace

// The backlog fills the queue before the thread starts, so rows from earlier runs go ahead of any
// Add.
RecordWorker::RecordWorker(WorkerSettings settings, std::vector<RecordRow> backlog)
    : shared(std::make_shared<Shared>()) {
    shared->settings = std::move(settings);
    shared->queue.assign(std::make_move_iterator(backlog.begin()),
                         std::make_move_iterator(backlog.end()));
    shared->state.waiting = shared->queue.size();
    thread = std::thread(Run, shared);
}

RecordWorker::~RecordWorker() {
    // With no grace Stop does not wait: a thread still sending is detached and left to its own
    // timeout.
    if (thread.joinable()) Stop(std::chrono::milliseconds(0));
}

void RecordWorker::Add(RecordRow row) {
    std::lock_guard lock(shared->mutex);
    shared->queue.push_back(std::move(row));
    shared->state.waiting = shared->queue.size();
    // A notify during Run's pause does not end it, because the pause's predicate looks only at
    // `stopping`.
    shared->changed.notify_all();
}

WorkerState RecordWorker::Stop(std::chrono::milliseconds grace) {
    WorkerState state;
    {
        std::unique_lock lock(shared->mutex);
        shared->stopping = true;
        shared->changed.notify_all();
        // A database that refuses once the station has ended will not take the rest now.
        shared->changed.wait_for(lock, grace,
                                 [&] { return shared->done || shared->failedSinceStop; });
        // From here Run ends at its next look at the queue, after the attempt in hand, whatever
        // rows remain.
        shared->abandoned = true;
        shared->changed.notify_all();
        state = shared->state;
        state.stillRunning = !shared->done;
    }
    // A second Stop, or the destructor after Stop, finds the thread already joined or detached and
    // only returns the state.
    if (!thread.joinable()) return state;
    if (state.stillRunning) {
        thread.detach();
    } else {
        thread.join();
    }
    return state;
}

WorkerState RecordWorker::State() const {
    std::lock_guard lock(shared->mutex);
    return shared->state;
}

}  // namespace fwu::record
