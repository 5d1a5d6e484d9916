// The command line of firmware-update: parses it, runs the command, returns the exit status.
#pragma once

#include <string>
#include <vector>

namespace fwu::cli {

// `arguments` without the program name, in UTF-8.
int RunCommandLine(const std::vector<std::string>& arguments);

}  // namespace fwu::cli
