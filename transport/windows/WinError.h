// Text for a Windows error code, for messages a person reads.
#pragma once

#include <string>

#include "WinHidApi.h"

namespace fwu::win {

// The system's message for `code` followed by its number, e.g.
// "Access is denied. (error 5)"; just "error 1234" when the system has no text for it.
std::string ErrorText(DWORD code);

// ErrorText(GetLastError()).
std::string LastErrorText();

}  // namespace fwu::win
