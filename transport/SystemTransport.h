// The transport of the operating system the program was built for.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "DeviceChanges.h"
#include "HidTransport.h"

namespace fwu {

// The system's HID backend, or nullptr when this build has none (SystemTransportName() says
// which). Traces go to `sink` where the system has no debugger output of its own; Windows
// always writes them to the debugger output and also to `sink` when one is given.
std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink sink = {});

// What tells a watching program that the system's devices may have changed: inotify on /dev
// on Linux, a re-list 4 times a second elsewhere.
std::unique_ptr<DeviceChanges> MakeSystemDeviceChanges();

// "Linux hidraw", "Windows HID" or "none".
std::string SystemTransportName();

}  // namespace fwu
