// A progress bar control, by its window handle. Every call is a window message to the
// control, so any thread may use it while the control exists.
#pragma once

#include "Win32.h"

namespace fwu::ui {

class ProgressBar {
public:
    void Attach(HWND control) { window = control; }
    HWND Handle() const { return window; }

    // Bounds are 16-bit (PBM_SETRANGE).
    void SetRange(int lower, int upper) const;
    void SetPos(int position) const;

private:
    HWND window = nullptr;
};

}  // namespace fwu::ui
