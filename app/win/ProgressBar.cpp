/*
 * Sends each request to the control; MAKELPARAM keeps only the low 16 bits of each bound.
 */
#include "ProgressBar.h"

namespace fwu::ui {

void ProgressBar::SetRange(int lower, int upper) const {
    ::SendMessageW(window, PBM_SETRANGE, 0, MAKELPARAM(lower, upper));
}

void ProgressBar::SetPos(int position) const {
    ::SendMessageW(window, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

}  // namespace fwu::ui
