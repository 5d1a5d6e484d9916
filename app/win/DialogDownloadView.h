// The download view of the updater dialog, used by the download worker. It reaches the
// dialog only through window messages: the control locking and the timer are sent to the
// dialog (its own thread must do those), the progress bar's range and position go straight
// to the bar, and the message boxes belong to the worker thread, owned by the dialog.
#pragma once

#include <string_view>

#include "DownloadFlow.h"
#include "ProgressBar.h"
#include "Win32.h"

namespace fwu {

// Sent to the dialog with one of the DownloadStep values as wParam.
inline constexpr UINT kDownloadStepMessage = WM_APP + 1;

enum DownloadStep : WPARAM {
    kDisableControls = 1,
    kRestoreControls,
    kStartProgressTimer,
    kStopProgressTimer,
};

// How the dialog's messages tell the user to try again.
inline constexpr std::string_view kDialogRetry = "click Download again";

class DialogDownloadView : public DownloadView {
public:
    DialogDownloadView(HWND dialog, const ui::ProgressBar& bar);

    // Disables every control (remembering its state), sets the bar to 0 of 0-10,000 and
    // starts the dialog's 20 ms timer, which pulls the progress.
    void Started(const DeviceIdentity& device, int reportsTotal) override;
    // After a start: stops the timer, fills the bar and gives every control its state back.
    // Then the message box for the outcome, in the dialog's words (DownloadMessages.h).
    void Ended(const DownloadOutcome& outcome) override;

private:
    void Step(DownloadStep step) const;

    HWND dialog;
    ui::ProgressBar bar;
    bool started = false;
};

}  // namespace fwu
