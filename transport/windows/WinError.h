// A Windows error code: its text, for messages a person reads, and what it means for a
// device, as the code the layers above decide on.
#pragma once

#include <string>

#include "SystemError.h"
#include "WinHidApi.h"

namespace fwu::win {

// The system's message for `code` followed by its number, e.g.
// "Access is denied. (error 5)"; just "error 1234" when the system has no text for it.
std::string ErrorText(DWORD code);

// ErrorText(GetLastError()).
std::string LastErrorText();

// ERROR_ACCESS_DENIED: permission; ERROR_SHARING_VIOLATION, ERROR_BUSY: busy; the codes a
// HID device that was unplugged or reset fails with (ERROR_DEVICE_NOT_CONNECTED,
// ERROR_GEN_FAILURE, ERROR_DEVICE_REMOVED, ERROR_NOT_READY,
// ERROR_BAD_COMMAND): gone; ERROR_SEM_TIMEOUT, WAIT_TIMEOUT, ERROR_TIMEOUT: timeout;
// ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND: no such file; anything else: other.
SystemErrorCode CodeOfWinError(DWORD code);

// The code with ErrorText's words, in the system's language.
SystemError WinSystemError(DWORD code);
SystemError LastSystemError();

}  // namespace fwu::win
