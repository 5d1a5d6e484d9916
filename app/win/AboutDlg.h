// CAboutDlg: the About box (dialog template 100), shown from the system menu.
#pragma once

#include "Dialog.h"
#include "resource.h"

namespace fwu {

class CAboutDlg : public ui::CDialog {
public:
    explicit CAboutDlg(HWND parent = nullptr) : CDialog(IDD_ABOUTBOX, parent) {}
};

}  // namespace fwu
