/*
 * Asks gethostname for the computer's name, or gives "unknown-host".
 */
#include <climits>

#include <unistd.h>

#include "HostName.h"

namespace fwu::station {

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // One byte less than the zeroed buffer is offered, so the name stays terminated even when cut.
    if (gethostname(name, sizeof name - 1) != 0 || !*name) return "unknown-host";
    return name;
}

}  // namespace fwu::station
