// Captures what this process writes to the debugger output (OutputDebugStringA), exactly as
// written, by acting as the system's debug-output monitor (the DBWIN shared buffer and its
// two events). One monitor per session: a listener in another process waits for this one.
#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "WinHandles.h"

namespace fwu::test {

class DebugOutputListener {
public:
    DebugOutputListener();
    ~DebugOutputListener();
    DebugOutputListener(const DebugOutputListener&) = delete;
    DebugOutputListener& operator=(const DebugOutputListener&) = delete;

    // The monitor objects exist and the listening thread runs.
    bool Listening() const { return listening; }
    // Every text this process wrote since the listener started, one entry per call.
    std::vector<std::string> Texts() const;

private:
    void Listen();

    win::UniqueHandle sessionLock;  // keeps other listeners of this test suite out
    win::UniqueHandle bufferReady;
    win::UniqueHandle dataReady;
    win::UniqueHandle stopRequest;
    win::UniqueHandle mapping;
    const char* view = nullptr;
    bool listening = false;
    mutable std::mutex mutex;
    std::vector<std::string> texts;
    std::thread thread;
};

}  // namespace fwu::test
