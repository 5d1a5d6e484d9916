/*
 * Checks how system error numbers map to the portable SystemErrorCode kinds. A table of numbers
 * goes through CodeOfWinError and WinSystemError, and the error's text must equal ErrorText for
 * the same number. LastSystemError is then checked twice: once after the last error is set by
 * hand, and once after a CreateFileA call that fails.
 */
#include "WinError.h"

#include <gtest/gtest.h>

namespace fwu::win {
namespace {

TEST(WinError, ClassifiesWhatTheSystemSaid) {
    // Several numbers share one kind, such as three timeout numbers and five for a device that is
    // gone. The last three rows are expected as kOther, ERROR_OPERATION_ABORTED among them.
    const struct {
        DWORD error;
        SystemErrorCode code;
    } cases[] = {
        {ERROR_ACCESS_DENIED, SystemErrorCode::kPermission},
        {ERROR_SHARING_VIOLATION, SystemErrorCode::kBusy},
        {ERROR_BUSY, SystemErrorCode::kBusy},
        {ERROR_DEVICE_NOT_CONNECTED, SystemErrorCode::kGone},
        {ERROR_GEN_FAILURE, SystemErrorCode::kGone},
        {ERROR_DEVICE_REMOVED, SystemErrorCode::kGone},
        {ERROR_NOT_READY, SystemErrorCode::kGone},
        {ERROR_BAD_COMMAND, SystemErrorCode::kGone},
        {ERROR_SEM_TIMEOUT, SystemErrorCode::kTimeout},
        {WAIT_TIMEOUT, SystemErrorCode::kTimeout},
        {ERROR_TIMEOUT, SystemErrorCode::kTimeout},
        {ERROR_FILE_NOT_FOUND, SystemErrorCode::kNoSuchFile},
        {ERROR_PATH_NOT_FOUND, SystemErrorCode::kNoSuchFile},
        {ERROR_INVALID_PARAMETER, SystemErrorCode::kOther},
        {ERROR_NOT_ENOUGH_MEMORY, SystemErrorCode::kOther},
        {ERROR_OPERATION_ABORTED, SystemErrorCode::kOther},
    };
    for (const auto& each : cases) {
        // Names a failing row by the system's text for its number.
        SCOPED_TRACE(ErrorText(each.error));
        EXPECT_EQ(CodeOfWinError(each.error), each.code);
        const SystemError error = WinSystemError(each.error);
        EXPECT_EQ(error.code, each.code);
        EXPECT_EQ(error.text, ErrorText(each.error));
    }
}

// The code is kept from the error the system gave, not from its words.
TEST(WinError, TheLastErrorIsClassified) {
    ::SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(LastSystemError().code, SystemErrorCode::kBusy);
    // A file under a folder that doesn't exist. By the table, ERROR_PATH_NOT_FOUND and
    // ERROR_FILE_NOT_FOUND both classify as kNoSuchFile, so the check holds whichever one the
    // system reports.
    const UniqueHandle missing(::CreateFileA("\\\\?\\C:\\no such folder\\no such file",
                                             GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // The handle must be empty; otherwise the last error would not come from this failure.
    ASSERT_FALSE(missing);
    EXPECT_EQ(LastSystemError().code, SystemErrorCode::kNoSuchFile);
}

}  // namespace
}  // namespace fwu::win
