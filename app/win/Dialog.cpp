/*
 * Runs a modal dialog from a resource template and routes its messages to virtual handlers.
 * DoModal passes the object as DialogBoxParamW's init parameter; DialogProc stores it in DWLP_USER
 * at WM_INITDIALOG and finds it there for every later message. At WM_NCDESTROY it clears hwnd.
 * OnInitDialog pushes the members into the controls, and OnOK pulls them back before ending with
 * IDOK.
 */
#include "Dialog.h"

namespace fwu::ui {

CDialog::CDialog(int templateId, HWND parent) : templateResource(templateId), ownerWindow(parent) {}

INT_PTR CDialog::DoModal() {
    return ::DialogBoxParamW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateResource), ownerWindow,
                             &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

BOOL CDialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

void CDialog::DoDataExchange(DataExchange&) {}

void CDialog::OnOK() {
    // UpdateData fails only when there is no window, so OK ends the dialog whenever one exists.
    if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

bool CDialog::OnCommand(int, int) { return false; }

bool CDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

bool CDialog::UpdateData(bool saveAndValidate) {
    if (hwnd == nullptr) return false;
    DataExchange exchange(hwnd, saveAndValidate);
    DoDataExchange(exchange);
    return true;
}

void CDialog::EndDialog(INT_PTR result) { ::EndDialog(hwnd, result); }

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CDialog*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->hwnd = window;
        return self->OnInitDialog();
    }
    auto* self = reinterpret_cast<CDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
    if (self == nullptr) return FALSE;  // messages before WM_INITDIALOG
    // From here on GetSafeHwnd returns nullptr and UpdateData refuses.
    if (message == WM_NCDESTROY) {
        self->hwnd = nullptr;
        return FALSE;
    }
    return self->Dispatch(message, wParam, lParam);
}

INT_PTR CDialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // Only clicks count here; other notifications from IDOK or IDCANCEL go to OnCommand.
        if (id == IDOK && code == BN_CLICKED) {
            OnOK();
            return TRUE;
        }
        if (id == IDCANCEL && code == BN_CLICKED) {
            OnCancel();
            return TRUE;
        }
        return OnCommand(id, code) ? TRUE : FALSE;
    }
    INT_PTR result = FALSE;
    // Unhandled messages return FALSE, leaving them to the system's default dialog handling.
    return OnMessage(message, wParam, lParam, result) ? result : FALSE;
}

}  // namespace fwu::ui
