/*
 * Drives a Win32 dialog running on its own UI thread from the test thread: the constructor starts
 * DoModal there and waits for the dialog to show. Reads and clicks go out as messages with a time
 * limit or are posted, and message boxes owned by the dialog are found by caption and answered
 * with OK. Close dismisses open boxes, waits for a download to end, cancels the dialog and joins
 * the thread. Also here: a file chooser fed from a queue under a mutex, a watchdog that exits the
 * process when a test runs too long, and a temporary folder removed on destruction.
 */
#include "DialogHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>

#include "MessageBoxes.h"

namespace fwu::test {

namespace {

// With a time limit, a stuck UI thread makes a call fail instead of hanging the test.
constexpr UINT kSendLimitMs = 5000;
constexpr int kMessageTextId = 0xFFFF;  // the text of a message box

std::wstring ClassName(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

// WM_GETTEXT with a time limit: works across threads, and for edit controls too.
std::wstring WindowText(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text),
                          SMTO_NORMAL, kSendLimitMs, &copied);
    // WM_GETTEXT reports how many characters it copied; after a timeout that count stays 0, giving
    // an empty string. Texts longer than 1023 characters are cut off.
    return std::wstring(text, copied);
}

bool SendTo(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    // True only when the message was delivered in time; the message's own result is dropped.
    return ::SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendLimitMs,
                                 &result) != 0;
}

// Enumeration callbacks are named functions: only they get the system's calling convention
// on every architecture.
BOOL CALLBACK TakeVisibleDialog(HWND candidate, LPARAM out) {
    // Returning FALSE stops the enumeration, so the first visible window of that class wins.
    if (ClassName(candidate) != L"#32770" || !::IsWindowVisible(candidate)) return TRUE;
    *reinterpret_cast<HWND*>(out) = candidate;
    return FALSE;
}

HWND FindThreadDialog(DWORD threadId) {
    HWND found = nullptr;
    ::EnumThreadWindows(threadId, &TakeVisibleDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

struct OwnedSearch {
    HWND owner;
    std::vector<HWND> found;
};

BOOL CALLBACK TakeOwnedWindow(HWND candidate, LPARAM data) {
    auto* search = reinterpret_cast<OwnedSearch*>(data);
    // Only windows directly owned by the given one, and only visible ones; returning TRUE goes on
    // through every top-level window.
    if (::GetWindow(candidate, GW_OWNER) == search->owner && ::IsWindowVisible(candidate)) {
        search->found.push_back(candidate);
    }
    return TRUE;
}

std::vector<HWND> OwnedWindows(HWND owner) {
    OwnedSearch search{owner, {}};
    ::EnumWindows(&TakeOwnedWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

BOOL CALLBACK TakeChild(HWND child, LPARAM out) {
    reinterpret_cast<std::vector<HWND>*>(out)->push_back(child);
    return TRUE;
}

void PressOk(HWND box) {
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    WaitFor([box] { return !::IsWindow(box); });
}

}  // namespace

void ScriptedFileChooser::Answer(std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex);
    answers.push_back(std::move(path));
}

std::vector<ScriptedFileChooser::Request> ScriptedFileChooser::Requests() const {
    std::lock_guard lock(mutex);
    return requests;
}

std::optional<std::filesystem::path> ScriptedFileChooser::Choose(
    HWND owner, const FileDialogRequest& request) {
    std::lock_guard lock(mutex);
    requests.push_back({owner, request});
    // An empty queue answers nothing, as if cancelled; the request is recorded either way, and
    // answers go out in the order queued.
    if (answers.empty()) return std::nullopt;
    auto answer = std::move(answers.front());
    answers.pop_front();
    return answer;
}

Watchdog::Watchdog(std::chrono::seconds limit) {
    thread = std::thread([this, limit] {
        std::unique_lock lock(mutex);
        // The predicate covers a wake-up before the limit and a destructor that ran before this
        // wait began.
        if (done.wait_for(lock, limit, [this] { return finished; })) return;
        std::fprintf(stderr, "watchdog: the test did not end within %lld s\n",
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        // _Exit skips destructors, so a hung test cannot keep the process alive.
        std::_Exit(3);
    });
}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_all();
    thread.join();
}

DialogHarness::DialogHarness(HidTransport& transport, FileChooser& chooser, TrustPolicy policy)
    : dialog(transport, chooser) {
    dialog.SetTrustPolicy(std::move(policy));
    std::promise<DWORD> threadId;
    // threadId is local, but the thread uses it only before DoModal, and get() below waits until
    // then.
    uiThread = std::thread([this, &threadId] {
        threadId.set_value(::GetCurrentThreadId());
        dialog.DoModal();
    });
    uiThreadId = threadId.get_future().get();
    // The lambda stores what it finds in window; after a timeout window stays null and a failure
    // is added.
    WaitFor([this] { return (window = FindThreadDialog(uiThreadId)) != nullptr; });
    if (window == nullptr) ADD_FAILURE() << "the dialog did not show";
}

DialogHarness::~DialogHarness() {
    if (!Close()) {
        std::fprintf(stderr, "the dialog did not close\n");
        std::fflush(stderr);
        // The UI thread would still be inside DoModal, so exiting beats waiting for a join that
        // never ends.
        std::_Exit(4);
    }
}

std::wstring DialogHarness::Text(int id) const { return WindowText(Item(id)); }

int DialogHarness::ProgressPosition() const {
    DWORD_PTR position = 0;
    ::SendMessageTimeoutW(Item(1002), PBM_GETPOS, 0, 0, SMTO_NORMAL, kSendLimitMs, &position);
    return static_cast<int>(position);
}

std::vector<ControlState> DialogHarness::Controls() const {
    std::vector<HWND> children;
    ::EnumChildWindows(window, &TakeChild, reinterpret_cast<LPARAM>(&children));
    std::vector<ControlState> states;
    for (HWND child : children) {
        // The style bit only, not IsWindowVisible, so a control reads as visible even while its
        // parent is hidden.
        const bool visible = (::GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE) != 0;
        states.push_back({child, ::GetDlgCtrlID(child), ::IsWindowEnabled(child) != FALSE,
                          visible, WindowText(child)});
    }
    return states;
}

void DialogHarness::Click(int id) const {
    // Blocks until the click is handled; a click that opens a modal box needs PostClick instead.
    EXPECT_TRUE(SendTo(Item(id), BM_CLICK, 0, 0)) << "control " << id << " did not answer";
}

void DialogHarness::PostClick(int id) const { ::PostMessageW(Item(id), BM_CLICK, 0, 0); }

bool DialogHarness::Send(UINT message, WPARAM wParam, LPARAM lParam) const {
    return SendTo(window, message, wParam, lParam);
}

void DialogHarness::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
    ::PostMessageW(window, message, wParam, lParam);
}

HWND DialogHarness::WaitForOwnedWindow(const std::wstring& caption,
                                       std::chrono::milliseconds limit) const {
    HWND found = nullptr;
    WaitFor(
        [&] {
            for (HWND owned : OwnedWindows(window)) {
                if (ClassName(owned) == L"#32770" && WindowText(owned) == caption) {
                    found = owned;
                    return true;
                }
            }
            return false;
        },
        limit);
    return found;
}

std::wstring DialogHarness::AnswerMessageBox(std::chrono::milliseconds limit) const {
    HWND box = WaitForOwnedWindow(ui::ProgramTitle(), limit);
    // Empty when no box with the program's title appeared in time.
    if (box == nullptr) return {};
    const std::wstring text = WindowText(::GetDlgItem(box, kMessageTextId));
    PressOk(box);
    return text;
}

void DialogHarness::DismissOwnedWindows() const {
    // Pressing OK can bring up another box, so up to ten rounds are tried.
    for (int round = 0; round < 10 && HasOwnedWindows(); ++round) {
        for (HWND owned : OwnedWindows(window)) PressOk(owned);
    }
}

bool DialogHarness::HasOwnedWindows() const { return !OwnedWindows(window).empty(); }

bool DialogHarness::WaitUntilIdle(std::chrono::milliseconds limit) const {
    return WaitFor([this] { return !dialog.IsDownloading(); }, limit);
}

bool DialogHarness::Close() {
    if (closed) return true;
    if (window != nullptr) {
        // A download that waits in its last message box ends once the box is answered.
        WaitFor([this] {
            DismissOwnedWindows();
            return !dialog.IsDownloading();
        }, 20s);
        // Cancel ends DoModal, which lets the UI thread finish so it can be joined.
        Post(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        if (!WaitFor([this] { return !IsOpen(); })) return false;
    }
    uiThread.join();
    closed = true;
    return true;
}

ScratchFolder::ScratchFolder() {
    static std::atomic<int> counter{0};
    // The process id and the counter keep folder names apart across processes and within one.
    path = std::filesystem::temp_directory_path() /
           ("fwu-dialog-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
            std::to_string(counter++));
    std::filesystem::create_directories(path);
}

ScratchFolder::~ScratchFolder() {
    // The error code keeps the destructor from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::filesystem::path ScratchFolder::Write(const std::wstring& name,
                                           const std::string& contents) const {
    const std::filesystem::path file = path / name;
    // Binary mode writes the bytes unchanged, with no newline translation.
    std::ofstream(file, std::ios::binary) << contents;
    return file;
}

}  // namespace fwu::test
