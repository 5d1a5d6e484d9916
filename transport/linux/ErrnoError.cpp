/*
 * Maps errno values to the transport's error codes and pairs each code with strerror's text.
 */
#include "ErrnoError.h"

#include <cerrno>
#include <cstring>

namespace fwu {

SystemErrorCode CodeOfErrno(int error) {
    // Values not listed, such as EINVAL or EIO, come out as kOther.
    switch (error) {
        case EACCES:
        case EPERM: return SystemErrorCode::kPermission;
        case EBUSY: return SystemErrorCode::kBusy;
        case ENODEV:
        case ENXIO:
        case ESHUTDOWN:
        case EPIPE:
        case ENOTCONN: return SystemErrorCode::kGone;
        case ETIMEDOUT: return SystemErrorCode::kTimeout;
        case ENOENT: return SystemErrorCode::kNoSuchFile;
        default: return SystemErrorCode::kOther;
    }
}

SystemError ErrnoError(int error) { return {CodeOfErrno(error), std::strerror(error)}; }

}  // namespace fwu
