// The updater dialog's download: starting the worker, the guards while it runs, and the
// locking of the controls (done here, on the dialog's thread, when the worker asks).
#include "DialogDownloadView.h"
#include "MessageBoxes.h"
#include "UpdaterDlg.h"

namespace fwu {

void CTQ415UpdaterDlg::OnOK() {
    // Under some window systems a click on a disabled button still arrives, and Enter works
    // on the keyboard: the worker's state, not the buttons, decides.
    if (worker.IsBusy()) return;
    UpdateData(true);
    if (!worker.Start([this] { RunDownload(); })) {
        ui::ShowError(GetSafeHwnd(),
                      L"The download could not be started: the system has no room for "
                      L"another thread. Close other programs and click Download again.");
    }
}

void CTQ415UpdaterDlg::OnCancel() {
    // Closing mid-download would leave the device half written.
    if (worker.IsBusy()) {
        ::MessageBeep(MB_ICONWARNING);
        return;
    }
    CDialog::OnCancel();
}

// Worker thread: everything it does to the dialog goes through the view's messages.
void CTQ415UpdaterDlg::RunDownload() {
    DialogDownloadView view(GetSafeHwnd(), progressBar);
    RunDownloadFlow(downloader, view);
}

BOOL CALLBACK CTQ415UpdaterDlg::DisableChild(HWND child, LPARAM self) {
    auto* dialog = reinterpret_cast<CTQ415UpdaterDlg*>(self);
    dialog->childStates.push_back({::IsWindowEnabled(child), child});
    ::EnableWindow(child, FALSE);
    return TRUE;
}

void CTQ415UpdaterDlg::DisableChildren() {
    childStates.clear();
    focusBeforeDownload = ::GetFocus();
    ::EnumChildWindows(GetSafeHwnd(), &CTQ415UpdaterDlg::DisableChild,
                       reinterpret_cast<LPARAM>(this));
}

void CTQ415UpdaterDlg::RestoreChildren() {
    for (const _ITEM_STATUS& state : childStates) ::EnableWindow(state.hwnd, state.enabled);
    childStates.clear();
    // Disabling the focused button left the dialog without keyboard focus.
    HWND focus = focusBeforeDownload;
    focusBeforeDownload = nullptr;
    if (focus != nullptr && ::IsChild(GetSafeHwnd(), focus) && ::IsWindowEnabled(focus)) {
        ::SendMessageW(GetSafeHwnd(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
    }
}

}  // namespace fwu
