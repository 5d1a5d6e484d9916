// Runs the updater dialog in this process for a test, on a user-interface thread of its own,
// and drives it from the test's thread the way a user would: clicks, the system menu, message
// boxes read and answered.
//
// Anything that opens a modal loop on the dialog's thread (an error box, the About box) must
// be posted; everything else is sent with a time limit, so a stuck dialog fails the test
// instead of hanging it. A watchdog ends the whole program if a test still hangs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FileChooser.h"
#include "HidTransport.h"
#include "UpdaterDlg.h"
#include "Win32.h"

namespace fwu::test {

using namespace std::chrono_literals;

// Answers the dialog's file requests from a script and records each request.
class ScriptedFileChooser : public FileChooser {
public:
    struct Request {
        HWND owner;
        FileDialogRequest request;
    };

    // The next request is answered with `path` (nothing = the user cancels).
    void Answer(std::optional<std::filesystem::path> path);
    std::vector<Request> Requests() const;

    std::optional<std::filesystem::path> Choose(HWND owner,
                                                const FileDialogRequest& request) override;

private:
    mutable std::mutex mutex;
    std::deque<std::optional<std::filesystem::path>> answers;
    std::vector<Request> requests;
};

// What a control looks like, for comparing the dialog before and after a command.
struct ControlState {
    HWND window;
    int id;
    bool enabled;
    bool visible;
    std::wstring text;
    bool operator==(const ControlState&) const = default;
};

// Ends the program when a test runs longer than its limit.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit);
    ~Watchdog();

private:
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread thread;
};

class DialogHarness {
public:
    DialogHarness(HidTransport& transport, FileChooser& chooser, TrustPolicy policy = {});
    ~DialogHarness();
    DialogHarness(const DialogHarness&) = delete;
    DialogHarness& operator=(const DialogHarness&) = delete;

    CTQ415UpdaterDlg& Dialog() { return dialog; }
    HWND Window() const { return window; }
    HWND Item(int id) const { return ::GetDlgItem(window, id); }
    std::wstring Text(int id) const;
    int ProgressPosition() const;
    std::vector<ControlState> Controls() const;

    // Clicks a button and returns once the dialog has handled the click.
    void Click(int id) const;
    // Clicks a button whose handler opens a modal loop; returns at once.
    void PostClick(int id) const;
    // Sends a message with a time limit; false when the dialog did not answer in time.
    bool Send(UINT message, WPARAM wParam, LPARAM lParam) const;
    void Post(UINT message, WPARAM wParam, LPARAM lParam) const;

    // A top-level window owned by the dialog with this caption, once it shows; nullptr when
    // none came within the limit.
    HWND WaitForOwnedWindow(const std::wstring& caption,
                            std::chrono::milliseconds limit = 10s) const;
    // The message box the dialog shows next, its text, and OK pressed on it. Empty text when
    // no message box came.
    std::wstring AnswerMessageBox(std::chrono::milliseconds limit = 10s) const;
    // Presses OK on every window the dialog owns (message boxes, About box).
    void DismissOwnedWindows() const;
    // No window owned by the dialog right now.
    bool HasOwnedWindows() const;

    // Waits until no download runs; false when one still runs after the limit.
    bool WaitUntilIdle(std::chrono::milliseconds limit = 20s) const;

    // Closes the dialog and waits for its thread; false when it did not close.
    bool Close();
    bool IsOpen() const { return ::IsWindow(window) != FALSE; }

private:
    Watchdog watchdog{std::chrono::seconds(90)};
    CTQ415UpdaterDlg dialog;
    std::thread uiThread;
    DWORD uiThreadId = 0;
    HWND window = nullptr;
    bool closed = false;
};

// Polls `condition` until it holds or `limit` has passed.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A fresh scratch folder under the system's temporary folder, removed by the destructor.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path Write(const std::wstring& name, const std::string& contents) const;

private:
    std::filesystem::path path;
};

}  // namespace fwu::test
