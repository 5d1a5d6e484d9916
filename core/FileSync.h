// Flushing a file through to the disk, the one service of the system that the standard
// library lacks. One source file per system: FileSync_posix.cpp, FileSync_windows.cpp.
#pragma once

#include <filesystem>

namespace fwu {

// Flushes the data of the file at `path`, or the entries of the folder at `path`, through to
// the disk; false (errno set on POSIX systems) when that fails. A folder is always true where
// the file system keeps its entries safe by itself.
bool SyncToDisk(const std::filesystem::path& path);

}  // namespace fwu
