// Opening firmware, key and signature files, with messages a person can act on.
// Internal to the core's image side.
#pragma once

#include <filesystem>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <fstream>
#include <streambuf>
#include <string>

#include "FileReport.h"

namespace fwu {

// The system's text for an errno value ("No such file or directory"); `fallback` when 0.
std::string ErrnoText(int error, const char* fallback);

// A firmware file larger than this is refused before it is read. The HEX text of a whole
// 16 KB image is about 46 KB; a megabyte leaves room for any comments or line ends, and a
// raw image needs only its first 16 KB.
inline constexpr std::uintmax_t kMaxFirmwareFileSize = 1024 * 1024;

// A file opened by OpenForReading: a binary input stream over it.
class InputFile : public std::istream {
public:
    InputFile() : std::istream(nullptr) {}
    void Use(std::unique_ptr<std::streambuf> opened);

private:
    std::unique_ptr<std::streambuf> buffer;
};

// Opens `path` for binary reading: only a regular file, opened without blocking (a FIFO, a
// device or a socket is refused unread, so no program waits on one). A firmware file passes
// kMaxFirmwareFileSize as `limit`: a larger file is refused, and no more than that is read
// even if the file grows. On failure returns "<file>: cannot open: <reason>", "<file>: not a
// regular file (a FIFO)" or "<file>: larger than 1 MB, which no firmware file is", on success
// an empty string. A directory is refused before the open, because some systems open it
// fine and only fail the first read.
std::string OpenForReading(const std::filesystem::path& path, InputFile& file,
                           std::uintmax_t limit = UINTMAX_MAX);

// Creates or truncates `path` for binary writing; "<file>: cannot create: <reason>" on failure.
std::string OpenForWriting(const std::filesystem::path& path, std::ofstream& file);

// Reads the whole of firmware file `path` (opened as OpenForReading does, with
// kMaxFirmwareFileSize) into `bytes` when it has at most `limit` bytes. Returns kCannotOpen
// or kReadError with the message that names the file, or kOk; `tooLarge` is set, and `bytes`
// left empty, when the file is longer than `limit`.
FileReport ReadWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                         bool& tooLarge);

// An input stream over bytes held in memory, which must outlive it.
class MemoryInput : private std::streambuf, public std::istream {
public:
    explicit MemoryInput(const std::string& bytes);
};

}  // namespace fwu
