// The name a station goes by in its log and its records, and the host each record names.
#pragma once

#include <string>

namespace fwu::station {

// This computer's name as the system gives it; "unknown-host" when it gives none.
std::string HostName();

// The station's name: `given` (--station NAME), or else this computer's name.
inline std::string StationName(const std::string& given) {
    return given.empty() ? HostName() : given;
}

}  // namespace fwu::station
