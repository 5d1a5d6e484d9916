// The file services of the system that the standard library lacks: flushing a file through to
// the disk, and creating a file that must be new. One source file per system:
// FileSync_posix.cpp, FileSync_windows.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace fwu {

// Flushes the data of the file at `path`, or the entries of the folder at `path`, through to
// the disk; false (errno set on POSIX systems) when that fails. A folder is always true where
// the file system keeps its entries safe by itself.
bool SyncToDisk(const std::filesystem::path& path);

enum class NewFile {
    kWritten,       // created, written whole and flushed to the disk
    kExists,        // something (a file, a link) already has the name: nothing was touched
    kCannotCreate,  // errno says why
    kWriteFailed,   // errno says why (EFBIG past a file size limit); the file was removed
};

// Creates `path` as a new file, in one step that never opens a file already there nor
// follows a link planted under the name (so that a shared folder cannot redirect the write),
// then writes all of `data` into it and flushes it to the disk.
NewFile WriteNewFile(const std::filesystem::path& path, std::span<const std::uint8_t> data);

}  // namespace fwu
