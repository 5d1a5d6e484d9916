/*
 * A test can pause the simulated transport just before a chosen write and resume it later.
 * HoldBefore must set the write number before the download starts. The before-write hook calls
 * BeforeWrite on the writing thread, which sets held and blocks until Release. WaitUntilHeld lets
 * the test thread wait for that pause under one mutex and condition variable. The rest is helpers
 * that write a scratch file, queue it as the chooser's answer and click the button.
 */
#include "UpdaterDlgFixture.h"

namespace fwu::test {

void WriteGate::HoldBefore(int writeNumber) {
    std::lock_guard lock(mutex);
    holdAt = writeNumber;
}

void WriteGate::Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
}

// Returns false if no write reached the hold point within the limit.
bool WriteGate::WaitUntilHeld(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, limit, [this] { return held; });
}

void WriteGate::BeforeWrite(int writeNumber) {
    std::unique_lock lock(mutex);
    // Only the write whose number matches holdAt is held; all others pass straight through.
    if (writeNumber != holdAt) return;
    held = true;
    changed.notify_all();
    // Bounded: a test that forgets to release fails instead of hanging.
    changed.wait_for(lock, 30s, [this] { return released; });
}

std::string AsBytes(const Image& image) {
    return std::string(reinterpret_cast<const char*>(image.data()), image.size());
}

UpdaterDlgTest::UpdaterDlgTest() {
    // Installed at construction, so every write of every test passes through the gate.
    sim.SetBeforeWrite([this](int writeNumber) { gate.BeforeWrite(writeNumber); });
}

void UpdaterDlgTest::ChooseAndClick(const std::filesystem::path& path, int button) {
    // The answer is queued before the click, because the chooser hands out answers in order when
    // the handler asks for one.
    chooser.Answer(path);
    Dialog().Click(button);
}

std::filesystem::path UpdaterDlgTest::OpenHex(const std::wstring& name,
                                              const std::string& contents) {
    const std::filesystem::path path = scratch.Write(name, contents);
    ChooseAndClick(path, IDC_OPEN_FILE);
    return path;
}

std::filesystem::path UpdaterDlgTest::OpenRaw(const std::wstring& name, const Image& image) {
    const std::filesystem::path path = scratch.Write(name, AsBytes(image));
    ChooseAndClick(path, IDC_OPEN_BIN_FILE);
    return path;
}

// An empty control list also counts as all disabled.
bool UpdaterDlgTest::AllControlsDisabled() {
    for (const ControlState& control : Dialog().Controls()) {
        if (control.enabled) return false;
    }
    return true;
}

}  // namespace fwu::test
