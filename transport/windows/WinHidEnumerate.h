// Listing the device paths of the present HID interfaces (SetupAPI).
#pragma once

#include <string>
#include <vector>

#include "HidTransport.h"
#include "WinHidApi.h"

namespace fwu::win {

struct InterfacePaths {
    ListEnd end = ListEnd::kComplete;
    std::vector<std::string> paths;  // in enumeration order
};

// The HID interface class of this system (HidD_GetHidGuid).
GUID HidInterfaceClass();

// Builds one list of the present interfaces of `interfaceClass` and reads every device path
// from it; the list is destroyed before returning. A failing enumeration call is how the end
// of the list shows. An interface whose path cannot be sized or read cuts the listing short
// there, with the device layer's trace for it on `trace`:
//   "Request size of symbolic link name error\n"  the path cannot be sized
//   "Request symbolic link name error\n"          the path cannot be read
InterfacePaths ListInterfacePaths(const GUID& interfaceClass, const TraceSink& trace);

}  // namespace fwu::win
