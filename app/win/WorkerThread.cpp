#include "WorkerThread.h"

#include <process.h>

#include <cstdint>
#include <utility>

namespace fwu::ui {

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(std::function<void()> newJob) {
    if (IsBusy()) return false;
    Join();
    job = std::move(newJob);
    busy.store(true, std::memory_order_release);
    // _beginthreadex rather than CreateThread: the job uses the C runtime.
    const std::uintptr_t handle = ::_beginthreadex(nullptr, 0, &WorkerThread::ThreadMain, this,
                                                   0, nullptr);
    if (handle == 0) {
        busy.store(false, std::memory_order_release);
        return false;
    }
    thread = reinterpret_cast<HANDLE>(handle);
    return true;
}

void WorkerThread::Join() {
    if (thread == nullptr) return;
    ::WaitForSingleObject(thread, INFINITE);
    ::CloseHandle(thread);
    thread = nullptr;
}

unsigned __stdcall WorkerThread::ThreadMain(void* self) {
    auto* worker = static_cast<WorkerThread*>(self);
    worker->job();
    // Last touch of anything shared: from here on the owner may start the next job.
    worker->busy.store(false, std::memory_order_release);
    return 0;
}

}  // namespace fwu::ui
