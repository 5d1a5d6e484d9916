/*
 * Checks that CodeOfBrowserError sorts a browser exception's name into a SystemErrorCode:
 * permission refusals, a device that is gone, a timeout, and everything else as other. The match
 * is on the exact name only, so wrong case or extra text falls to other.
 */
#include "BrowserError.h"

#include <gtest/gtest.h>

namespace fwu::web {
namespace {

TEST(BrowserError, ClassifiesByTheExceptionsName) {
    const struct {
        const char* name;
        SystemErrorCode code;
    } cases[] = {
        {"NotAllowedError", SystemErrorCode::kPermission},
        {"SecurityError", SystemErrorCode::kPermission},
        {"NotFoundError", SystemErrorCode::kGone},
        {"InvalidStateError", SystemErrorCode::kGone},
        {"NetworkError", SystemErrorCode::kGone},
        {"TimeoutError", SystemErrorCode::kTimeout},
        {"Error", SystemErrorCode::kOther},
        {"TypeError", SystemErrorCode::kOther},
        {"", SystemErrorCode::kOther},
        // Names are exact: a message that happens to hold a name decides nothing.
        {"notallowederror", SystemErrorCode::kOther},
        {"NotAllowedError: Failed to open the device.", SystemErrorCode::kOther},
    };
    // One test runs every row, so streaming the name into a failed expectation tells which row
    // broke.
    for (const auto& each : cases) {
        EXPECT_EQ(CodeOfBrowserError(each.name), each.code) << each.name;
    }
}

}  // namespace
}  // namespace fwu::web
