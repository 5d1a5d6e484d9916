/*
 * Checks that CodeOfErrno sorts each listed errno into a SystemErrorCode and that ErrnoError
 * carries the same code along with strerror's text. Unplug-like errors (ENODEV, ENXIO, ESHUTDOWN,
 * EPIPE, ENOTCONN) fall into kGone; errors with no class of their own fall into kOther.
 */
#include "ErrnoError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace fwu {
namespace {

TEST(ErrnoError, ClassifiesWhatTheSystemSaid) {
    const struct {
        int error;
        SystemErrorCode code;
    } cases[] = {
        {EACCES, SystemErrorCode::kPermission}, {EPERM, SystemErrorCode::kPermission},
        {EBUSY, SystemErrorCode::kBusy},        {ENODEV, SystemErrorCode::kGone},
        {ENXIO, SystemErrorCode::kGone},        {ESHUTDOWN, SystemErrorCode::kGone},
        {EPIPE, SystemErrorCode::kGone},        {ENOTCONN, SystemErrorCode::kGone},
        {ETIMEDOUT, SystemErrorCode::kTimeout}, {ENOENT, SystemErrorCode::kNoSuchFile},
        {EIO, SystemErrorCode::kOther},         {EPROTO, SystemErrorCode::kOther},
        {EINVAL, SystemErrorCode::kOther},      {ENOMEM, SystemErrorCode::kOther},
    };
    for (const auto& each : cases) {
        // Names the errno in any failure inside this loop.
        SCOPED_TRACE(std::strerror(each.error));
        EXPECT_EQ(CodeOfErrno(each.error), each.code);
        const SystemError error = ErrnoError(each.error);
        EXPECT_EQ(error.code, each.code);
        EXPECT_EQ(error.text, std::strerror(each.error));
    }
}

}  // namespace
}  // namespace fwu
