// Opening a HID interface by its device path.
#pragma once

#include <string>

#include "WinHandles.h"

namespace fwu::win {

// Opens for reading and writing, shared with every other user of the device. The handle is
// overlapped so that each write can be given a time limit. On failure the handle is empty
// and `error` holds the system's reason.
UniqueHandle OpenForReadWrite(const std::string& path, std::string& error);

// Opens without any access: enough to read the attributes and capabilities of an interface
// that the system keeps for itself (keyboards, mice) or that another program holds.
UniqueHandle OpenForQuery(const std::string& path);

}  // namespace fwu::win
