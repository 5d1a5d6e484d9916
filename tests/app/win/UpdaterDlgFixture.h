// The updater dialog on simulated devices, with scripted file choices and a gate that can
// hold a download at a chosen report.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "DialogHarness.h"
#include "EngineTestSupport.h"
#include "SimulatedTransport.h"
#include "resource.h"

namespace fwu::test {

// Holds the download worker before one chosen write until the test lets it go on.
class WriteGate {
public:
    void HoldBefore(int writeNumber);
    void Release();
    bool WaitUntilHeld(std::chrono::milliseconds limit = 10s);
    // Called by the worker before every write.
    void BeforeWrite(int writeNumber);

private:
    std::mutex mutex;
    std::condition_variable changed;
    int holdAt = 0;
    bool held = false;
    bool released = false;
};

inline constexpr const char* kEndOfFileOnly = ":00000001FF\n";  // image stays all 0xFF
inline constexpr const char* kFourDataBytes = ":0400000001020304F2\n:00000001FF\n";

std::string AsBytes(const Image& image);

class UpdaterDlgTest : public ::testing::Test {
protected:
    UpdaterDlgTest();

    void Start(TrustPolicy policy = {}) {
        harness = std::make_unique<DialogHarness>(sim, chooser, std::move(policy));
    }
    DialogHarness& Dialog() { return *harness; }

    // Chooses `path` in the next file dialog and clicks the button that opens it; returns
    // once the dialog has handled the click (so not for clicks that end in an error box).
    void ChooseAndClick(const std::filesystem::path& path, int button);
    std::filesystem::path OpenHex(const std::wstring& name, const std::string& contents);
    std::filesystem::path OpenRaw(const std::wstring& name, const Image& image);

    // Every child control of the dialog is disabled.
    bool AllControlsDisabled();

    SimulatedTransport sim;
    WriteGate gate;
    ScriptedFileChooser chooser;
    ScratchFolder scratch;
    std::unique_ptr<DialogHarness> harness;  // last: closes before the rest goes away
};

}  // namespace fwu::test
