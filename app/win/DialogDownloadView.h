// The download view of the updater dialog, used by the download worker. It reaches the
// dialog only through window messages: the control locking and the timer are sent to the
// dialog (its own thread must do those), the progress goes straight to the bar, and the
// message boxes belong to the worker thread, owned by the dialog.
#pragma once

#include <string>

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

class DialogDownloadView : public DownloadView {
public:
    DialogDownloadView(HWND dialog, const ui::ProgressBar& bar);

    // The message box for the outcome, in the dialog's words (DownloadMessages.h).
    void ShowOutcome(const DownloadOutcome& outcome) override;
    void DisableControls() override { Step(kDisableControls); }
    void RestoreControls() override { Step(kRestoreControls); }
    void SetProgressRange(int lower, int upper) override { bar.SetRange(lower, upper); }
    void SetProgress(int position) override { bar.SetPos(position); }
    void StartProgressTimer() override { Step(kStartProgressTimer); }
    void StopProgressTimer() override { Step(kStopProgressTimer); }

private:
    void Step(DownloadStep step) const;

    HWND dialog;
    ui::ProgressBar bar;
};

}  // namespace fwu
