/*
 * Gives each SystemErrorCode its script spelling and the advice for a device that cannot be
 * opened; any code that no case returns for falls to the value after the switch.
 */
#include "SystemError.h"

namespace fwu {

std::string_view SystemErrorCodeName(SystemErrorCode code) {
    switch (code) {
        case SystemErrorCode::kNone: return {};
        case SystemErrorCode::kPermission: return "permission_denied";
        case SystemErrorCode::kBusy: return "busy";
        case SystemErrorCode::kGone: return "gone";
        case SystemErrorCode::kTimeout: return "timeout";
        case SystemErrorCode::kNoSuchFile: return "no_such_file";
        case SystemErrorCode::kOther: break;
    }
    return "system_error";
}

OpenAdvice AdviceFor(SystemErrorCode code) {
    switch (code) {
        case SystemErrorCode::kPermission: return OpenAdvice::kGrantAccess;
        case SystemErrorCode::kBusy: return OpenAdvice::kCloseOtherProgram;
        case SystemErrorCode::kNone:
        case SystemErrorCode::kGone:
        case SystemErrorCode::kTimeout:
        case SystemErrorCode::kNoSuchFile:
        case SystemErrorCode::kOther: break;
    }
    // Only permission and busy get their own advice; a gone device, a timeout, a missing path or
    // an unknown failure is told to replug.
    return OpenAdvice::kReplug;
}

}  // namespace fwu
