// The transport of the operating system the program was built for.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "HidTransport.h"

namespace fwu {

using TraceSink = std::function<void(std::string_view)>;

// The system's HID backend, or nullptr when this build has none (SystemTransportName() says
// which). Traces go to `sink` where the system has no debugger output of its own; Windows
// always writes them to the debugger output and also to `sink` when one is given.
std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink sink = {});

// "Linux hidraw", "Windows HID" or "none".
std::string SystemTransportName();

}  // namespace fwu
