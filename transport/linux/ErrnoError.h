// What an errno value means for a device, as the code the layers above decide on.
#pragma once

#include "SystemError.h"

namespace fwu {

// EACCES/EPERM: permission; EBUSY: busy; ENODEV, ENXIO, ESHUTDOWN, EPIPE, ENOTCONN: gone
// (hidraw and USB's ways of saying the device went away); ETIMEDOUT: timeout (the USB HID
// driver's own 5 s); ENOENT: no such file; anything else: other.
SystemErrorCode CodeOfErrno(int error);

// The code with strerror's text, in the language of the program's locale.
SystemError ErrnoError(int error);

}  // namespace fwu
