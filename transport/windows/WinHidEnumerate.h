// Finding the device path of one present HID interface.
#pragma once

#include <string>

#include "HidTransport.h"
#include "WinHidApi.h"

namespace fwu::win {

struct PathLookup {
    bool found = false;
    // Why no path was found: kNoList, kEndOfList, kDetailSizeFailed or kDetailFailed.
    InterfaceStatus failure = InterfaceStatus::kEndOfList;
    std::string path;
};

// The HID interface class of this system (HidD_GetHidGuid).
GUID HidInterfaceClass();

// Builds a fresh list of present interfaces of `interfaceClass` and reads the device path of
// the one at `memberIndex`; the list is destroyed before returning. A failing enumeration
// call is also how the end of the list shows.
PathLookup LookUpInterfacePath(const GUID& interfaceClass, int memberIndex);

}  // namespace fwu::win
