#include "DialogDownloadView.h"

#include "DownloadMessages.h"
#include "MessageBoxes.h"
#include "Text.h"

namespace fwu {

DialogDownloadView::DialogDownloadView(HWND dialogWindow, const ui::ProgressBar& progressBar)
    : dialog(dialogWindow), bar(progressBar) {}

void DialogDownloadView::ShowOutcome(const DownloadOutcome& outcome) {
    ui::ShowMessage(dialog, ui::Widen(DownloadMessage(outcome)));
}

void DialogDownloadView::Step(DownloadStep step) const {
    ::SendMessageW(dialog, kDownloadStepMessage, step, 0);
}

}  // namespace fwu
