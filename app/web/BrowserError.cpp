/*
 * Maps a browser exception's name to a system error code by scanning a fixed table in order. Names
 * must match exactly, including case, and any name not in the table gives kOther.
 */
#include "BrowserError.h"

namespace fwu::web {

SystemErrorCode CodeOfBrowserError(std::string_view exceptionName) {
    struct Name {
        std::string_view name;
        SystemErrorCode code;
    };
    static constexpr Name kNames[] = {
        {"NotAllowedError", SystemErrorCode::kPermission},
        {"SecurityError", SystemErrorCode::kPermission},
        {"NotFoundError", SystemErrorCode::kGone},
        {"InvalidStateError", SystemErrorCode::kGone},
        {"NetworkError", SystemErrorCode::kGone},
        {"TimeoutError", SystemErrorCode::kTimeout},
    };
    for (const Name& each : kNames) {
        if (each.name == exceptionName) return each.code;
    }
    // An empty or unlisted name, such as "AbortError", ends up here.
    return SystemErrorCode::kOther;
}

}  // namespace fwu::web
