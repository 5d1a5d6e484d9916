/*
 * Collects the OutputDebugString text this process writes while a test runs. A named mutex, waited
 * for up to 60 s, keeps one listener at a time across processes. The constructor then opens the
 * shared DBWIN buffer and its two events and starts a thread. Listen marks the buffer free, waits
 * for data or a stop, and keeps only messages whose leading process id is its own. The destructor
 * signals stop and joins before unmapping the view and releasing the mutex.
 */
#include "DebugOutputListener.h"

#include <cstring>

namespace fwu::test {

namespace {

constexpr DWORD kBufferSize = 4096;  // a process id, then the text and its terminator
constexpr DWORD kSessionWaitMs = 60000;

}  // namespace

DebugOutputListener::DebugOutputListener() {
    sessionLock.Reset(::CreateMutexW(nullptr, FALSE, L"fwu-test-debug-output-listener"));
    if (!sessionLock || ::WaitForSingleObject(sessionLock.Get(), kSessionWaitMs) == WAIT_TIMEOUT) {
        return;
    }
    bufferReady.Reset(::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_BUFFER_READY"));
    dataReady.Reset(::CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY"));
    stopRequest.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    mapping.Reset(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                       kBufferSize, L"DBWIN_BUFFER"));
    if (!bufferReady || !dataReady || !stopRequest || !mapping) return;
    view = static_cast<const char*>(::MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (view == nullptr) return;
    listening = true;
    thread = std::thread([this] { Listen(); });
}

DebugOutputListener::~DebugOutputListener() {
    if (thread.joinable()) {
        ::SetEvent(stopRequest.Get());
        thread.join();
    }
    if (view != nullptr) ::UnmapViewOfFile(view);
    if (sessionLock) ::ReleaseMutex(sessionLock.Get());
}

std::vector<std::string> DebugOutputListener::Texts() const {
    std::lock_guard lock(mutex);
    return texts;
}

void DebugOutputListener::Listen() {
    const HANDLE waits[] = {dataReady.Get(), stopRequest.Get()};
    const DWORD self = ::GetCurrentProcessId();
    for (;;) {
        ::SetEvent(bufferReady.Get());
        // Any result other than data ready, whether the stop event or a failed wait, ends the
        // thread.
        if (::WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) return;
        DWORD writer = 0;
        std::memcpy(&writer, view, sizeof writer);
        const char* text = view + sizeof writer;
        if (writer != self) continue;
        std::lock_guard lock(mutex);
        texts.emplace_back(text, strnlen(text, kBufferSize - sizeof writer));
    }
}

}  // namespace fwu::test
