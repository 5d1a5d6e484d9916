// The program's message boxes: owned by the dialog, one OK button, the program's name as
// title (the file name of the program without its extension).
#pragma once

#include <string>

#include "Win32.h"

namespace fwu::ui {

// "Firmware Update" for "Firmware Update.exe".
std::wstring ProgramTitle();

// Shows `text` and waits for the user; callable from any thread.
void ShowMessage(HWND owner, const std::wstring& text);
void ShowError(HWND owner, const std::wstring& text);

}  // namespace fwu::ui
