// Moves values between a dialog's members and its controls, in one direction per exchange:
// from the controls into the members (saving) or from the members into the controls.
#pragma once

#include <string>

#include "ProgressBar.h"
#include "Win32.h"

namespace fwu::ui {

class DataExchange {
public:
    DataExchange(HWND dialogWindow, bool saveAndValidate)
        : dialog(dialogWindow), saving(saveAndValidate) {}

    // The control's window text and `value`.
    void Text(int controlId, std::wstring& value) const;
    // Binds the wrapper to the control (once; later exchanges leave it as it is).
    void Control(int controlId, ProgressBar& control) const;

private:
    HWND dialog;
    bool saving;
};

}  // namespace fwu::ui
