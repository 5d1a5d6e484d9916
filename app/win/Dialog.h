// CDialog: a modal dialog built from a dialog template of this program's resources.
//
// The static dialog procedure keeps the object in DWLP_USER from WM_INITDIALOG on and hands
// each message to the member handlers. Handlers run on the thread that called DoModal; the
// object must outlive the modal loop (it usually lives on that thread's stack).
#pragma once

#include "DataExchange.h"
#include "Win32.h"

namespace fwu::ui {

class CDialog {
public:
    explicit CDialog(int templateId, HWND parent = nullptr);
    virtual ~CDialog() = default;
    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog until EndDialog. The value given to EndDialog, or -1 when the dialog
    // could not be created (GetLastError tells why).
    INT_PTR DoModal();

    // The dialog window while the modal loop runs, else nullptr.
    HWND GetSafeHwnd() const { return hwnd; }

protected:
    // Pushes the members into the controls; TRUE lets the system choose the focus.
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(DataExchange& exchange);
    // IDOK: pulls the controls into the members and ends the dialog with IDOK.
    virtual void OnOK();
    // IDCANCEL (Esc, the close box, Close on the system menu): ends the dialog with IDCANCEL.
    virtual void OnCancel();
    // Commands other than IDOK and IDCANCEL; true when handled.
    virtual bool OnCommand(int id, int notifyCode);
    // Every other message; true when handled, `result` being what the dialog procedure
    // returns for it.
    virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

    // true: controls -> members; false: members -> controls.
    bool UpdateData(bool saveAndValidate);
    void EndDialog(INT_PTR result);

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

    int templateResource;
    HWND ownerWindow;
    HWND hwnd = nullptr;
};

}  // namespace fwu::ui
