// One job at a time on a thread of its own: the download worker of a dialog.
//
// Start and Join are called by the owning (user-interface) thread; IsBusy from any thread.
// The destructor joins, so the job never outlives the objects declared before its worker.
#pragma once

#include <atomic>
#include <functional>

#include "Win32.h"

namespace fwu::ui {

class WorkerThread {
public:
    WorkerThread() = default;
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // True from Start until the job has returned.
    bool IsBusy() const { return busy.load(std::memory_order_acquire); }

    // Runs `job` on a new thread. False, and nothing runs, while a job is still running or
    // when the system cannot create a thread.
    bool Start(std::function<void()> job);

    // Waits for the thread of the last job to end and closes its handle.
    void Join();

private:
    static unsigned __stdcall ThreadMain(void* self);

    std::function<void()> job;
    HANDLE thread = nullptr;
    std::atomic<bool> busy{false};
};

}  // namespace fwu::ui
