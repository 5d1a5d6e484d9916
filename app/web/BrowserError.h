// What a browser's exception means for a device, as the code the layers above decide on. The
// exception's name is the same in every browser (NotAllowedError, NetworkError, ...); its
// message is the browser's own words, in its language, and only shown.
#pragma once

#include <string_view>

#include "SystemError.h"

namespace fwu::web {

// "NotAllowedError", "SecurityError": permission; "NotFoundError", "InvalidStateError",
// "NetworkError" (the device is gone, or was closed under the page): gone; "TimeoutError":
// timeout; anything else: other.
SystemErrorCode CodeOfBrowserError(std::string_view exceptionName);

}  // namespace fwu::web
