// The worker beside the station that sends each unit's record to the database, in the order
// the units ended, on a thread of its own: the station only hands it a row (Add), which never
// waits for the database. A database that is slow, down or unreachable is retried with a
// growing pause (backoff); what it has not taken yet stays in the log, which is the first
// and durable copy, and is sent at the next start or by `record push`.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Database.h"
#include "RecordRow.h"
#include "UnitLog.h"

namespace fwu::record {

// The database's row of a unit the station has ended.
RecordRow RowOf(const station::UnitRecord& record);

struct WorkerSettings {
    std::string conninfo;
    Timeouts timeouts{5, std::chrono::milliseconds(10000)};
    std::chrono::milliseconds firstPause{250};  // after a failure; doubled up to lastPause
    std::chrono::milliseconds lastPause{8000};
};

struct WorkerState {
    std::size_t waiting = 0;  // rows not yet in the database
    std::size_t sent = 0;     // rows it took (or held already) since the start
    bool answering = false;   // the last attempt reached it
    std::string lastError;    // why it did not, for people
    // After Stop: the thread is still in a connect or a statement (it ends on its timeout).
    // It uses libpq, whose libraries' static objects must then outlive the process: the
    // owner ends the process without running destructors (the station's EndProcessNow).
    bool stillRunning = false;
};

class RecordWorker {
public:
    // Starts the thread, which sends `backlog` (the log's rows from earlier runs) first.
    RecordWorker(WorkerSettings settings, std::vector<RecordRow> backlog);
    // Stop(0) when Stop was not called.
    ~RecordWorker();
    RecordWorker(const RecordWorker&) = delete;
    RecordWorker& operator=(const RecordWorker&) = delete;

    // Queues one row behind the others. Any thread; never waits for the database.
    void Add(RecordRow row);
    // Waits at most `grace` for the queue to be sent, or until an attempt made after this
    // call fails (the database is down: the rest waits), then lets the thread go (a thread still
    // in a connect or statement ends on its own timeout, and touches nothing of the caller's).
    // The state at that moment: `waiting` rows stay in the log only; see stillRunning.
    WorkerState Stop(std::chrono::milliseconds grace);
    WorkerState State() const;

    struct Shared;

private:
    std::shared_ptr<Shared> shared;
    // Joined once it has ended, so that its thread-local state (OpenSSL's) is gone before
    // the process ends; let go only while it is still in libpq.
    std::thread thread;
};

}  // namespace fwu::record
