/*
 * Carries the download's start and end to the dialog. Steps go as kDownloadStepMessage, which
 * SendMessageW runs on the dialog's thread before returning, while the bar is set directly.
 */
#include "DialogDownloadView.h"

#include "DownloadMessages.h"
#include "MessageBoxes.h"
#include "Text.h"

namespace fwu {

DialogDownloadView::DialogDownloadView(HWND dialogWindow, const ui::ProgressBar& progressBar)
    : dialog(dialogWindow), bar(progressBar) {}

void DialogDownloadView::Started(const DeviceIdentity&, int) {
    started = true;
    Step(kDisableControls);
    bar.SetRange(0, kProgressFull);
    bar.SetPos(0);
    Step(kStartProgressTimer);
}

void DialogDownloadView::Ended(const DownloadOutcome& outcome) {
    // A download that never started leaves the controls and timer alone, but its outcome is still
    // shown.
    if (started) {
        Step(kStopProgressTimer);
        bar.SetPos(kProgressFull);
        Step(kRestoreControls);
    }
    ui::ShowMessage(dialog, ui::Widen(DownloadMessage(outcome, kDialogRetry)));
}

void DialogDownloadView::Step(DownloadStep step) const {
    ::SendMessageW(dialog, kDownloadStepMessage, step, 0);
}

}  // namespace fwu
