/*
 * Moves one control's text, or binds one wrapper, per call, in the direction the exchange was
 * built for.
 */
#include "DataExchange.h"

namespace fwu::ui {

void DataExchange::Text(int controlId, std::wstring& value) const {
    HWND control = ::GetDlgItem(dialog, controlId);
    if (!saving) {
        ::SetWindowTextW(control, value.c_str());
        return;
    }
    const int length = ::GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(control, text.data(), length + 1);
    // The buffer has room for the terminator; the string is then trimmed to what was really
    // copied, so a failed read leaves it empty.
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    value = std::move(text);
}

void DataExchange::Control(int controlId, ProgressBar& control) const {
    // A wrapper that already has a handle keeps it, so later exchanges do not rebind it.
    if (control.Handle() == nullptr) control.Attach(::GetDlgItem(dialog, controlId));
}

}  // namespace fwu::ui
