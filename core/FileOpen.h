// Opening a file for reading without blocking, the other service of the system that the
// standard library lacks: std::ifstream opens a FIFO by waiting for a writer, and reads a
// device such as /dev/zero for ever. One source file per system: FileOpen_posix.cpp (also
// the WebAssembly build's), FileOpen_windows.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <streambuf>
#include <system_error>

namespace fwu {

enum class FileType { kRegular, kDirectory, kFifo, kDevice, kSocket, kOther };

struct OpenedFile {
    // Reads the file from its start, and ends after the read limit even if the file has
    // grown; set for a regular file only (anything else is closed again at once). A failed read throws std::ios_base::failure, which a stream turns
    // into badbit, with errno set on POSIX systems.
    std::unique_ptr<std::streambuf> buffer;
    FileType type = FileType::kOther;
    std::uintmax_t size = 0;  // a regular file's size when it was opened
    std::error_code error;    // why it could not be opened, in errno's terms
};

// Opens `path` for reading without waiting for anything and tells what it is. Neither the
// open nor the check blocks, whatever the path names.
OpenedFile OpenWithoutBlocking(const std::filesystem::path& path, std::uintmax_t readLimit);

}  // namespace fwu
