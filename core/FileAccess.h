// Opening firmware files through the standard library, with messages a person can act on.
// Internal to the core's image side.
#pragma once

#include <filesystem>
#include <cstddef>
#include <fstream>
#include <streambuf>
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

// Reads the whole of `path` into `bytes` when it has at most `limit` bytes. Returns the
// open or read error (named), or empty; `tooLarge` is set, and `bytes` left empty, when the
// file is longer than `limit`.
std::string ReadWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                          bool& tooLarge);

// An input stream over bytes held in memory, which must outlive it.
class MemoryInput : private std::streambuf, public std::istream {
public:
    explicit MemoryInput(const std::string& bytes);
};

}  // namespace fwu
