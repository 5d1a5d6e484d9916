// Where the device layer's traces go when the system has no debugger output of its own
// (stderr with --verbose, a test's record, nowhere).
#pragma once

#include <functional>
#include <string_view>

namespace fwu {

// An empty sink drops the traces.
using TraceSink = std::function<void(std::string_view)>;

}  // namespace fwu
