// Opening firmware files through the standard library, with messages a person can act on.
// Internal to the core's image side.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace fwu {

// The system's text for an errno value ("No such file or directory"); `fallback` when 0.
std::string ErrnoText(int error, const char* fallback);

// Opens `path` for binary reading. On failure returns "<file>: cannot open: <reason>",
// on success an empty string. A directory is refused before the open, because some systems
// open it fine and only fail the first read.
std::string OpenForReading(const std::filesystem::path& path, std::ifstream& file);

// Creates or truncates `path` for binary writing; "<file>: cannot create: <reason>" on failure.
std::string OpenForWriting(const std::filesystem::path& path, std::ofstream& file);

}  // namespace fwu
