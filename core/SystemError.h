// What the system said when it refused something a device was asked: a code to decide on,
// and the system's own words for people. Each backend classifies what its system gives
// (errno, GetLastError, the name of a browser's exception); everything above decides by the
// code alone, since the words are in the system's language.
#pragma once

#include <string>
#include <string_view>

namespace fwu {

enum class SystemErrorCode {
    kNone,        // nothing failed
    kPermission,  // the system does not let this user open it (EACCES, ERROR_ACCESS_DENIED)
    kBusy,        // another program holds it (EBUSY, ERROR_SHARING_VIOLATION)
    kGone,        // it was unplugged or reset (ENODEV, ERROR_DEVICE_NOT_CONNECTED)
    kTimeout,     // it did not take a report in time
    kNoSuchFile,  // nothing is at the path (ENOENT, ERROR_FILE_NOT_FOUND)
    kOther,       // anything else the system said
};

// "permission_denied", "busy", "gone", "timeout", "no_such_file", "system_error"; empty for
// kNone. The codes' one spelling for scripts (--json, logs).
std::string_view SystemErrorCodeName(SystemErrorCode code);

struct SystemError {
    SystemErrorCode code = SystemErrorCode::kNone;
    std::string text;  // the system's words ("Permission denied", "Zugriff verweigert", ...)
};

// What a person can do about a present device that cannot be opened. Each program words it
// for its system (a udev rule on Linux).
enum class OpenAdvice {
    kGrantAccess,        // the user lacks the permission to open it
    kCloseOtherProgram,  // another program holds it
    kReplug,             // anything else: unplug it, plug it in again and retry
};

OpenAdvice AdviceFor(SystemErrorCode code);

}  // namespace fwu
