#include "DialogDownloadView.h"

#include "MessageBoxes.h"
#include "Text.h"

namespace fwu {

DialogDownloadView::DialogDownloadView(HWND dialogWindow, const ui::ProgressBar& progressBar)
    : dialog(dialogWindow), bar(progressBar) {}

void DialogDownloadView::ShowMessage(const std::string& text) {
    ui::ShowMessage(dialog, ui::Widen(text));
}

void DialogDownloadView::Step(DownloadStep step) const {
    ::SendMessageW(dialog, kDownloadStepMessage, step, 0);
}

}  // namespace fwu
