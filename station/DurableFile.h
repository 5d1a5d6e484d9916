// A file that lines are appended to and that is on the disk after every line (written and
// flushed through to the device), so that a crash or a power cut loses no line written. A
// line is there whole or not at all: a write that fails half-way is cut back off, and a
// last line a crash left without its line end is ended when the file is opened.
// One source file per system: DurableFile_posix.cpp, DurableFile_windows.cpp.
#pragma once

#include <filesystem>
#include <string>
#include <cstdint>
#include <string_view>

namespace fwu::station {

class DurableFile {
public:
    // Opens `path` for appending, creating it (and flushing its folder, so that the new
    // entry lasts) when it does not exist; an existing file is never truncated. Anything but
    // a regular file (a FIFO, a device) is refused without waiting on it. IsOpen() and
    // Error() tell how that went.
    explicit DurableFile(const std::filesystem::path& path);
    ~DurableFile();
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    bool IsOpen() const;
    // The system's reason for the last failure ("Permission denied", ...).
    const std::string& Error() const { return error; }
    // The file held nothing when it was opened (new, or empty).
    bool WasEmpty() const { return wasEmpty; }
    // The open failed because another open of the file keeps it to itself (Windows opens a
    // file for writing once at a time); as a lock TryLock could not take.
    bool InUse() const { return inUse; }

    // Writes all of `text` at the end of the file and flushes it to the disk; false (and
    // Error()) when any of that fails.
    bool Append(std::string_view text);
    // Takes the file's exclusive lock without waiting; it is held while the file is open.
    // False (and Error()) when another open of the file, in this process or another, holds it.
    bool TryLock();

private:
    std::intptr_t handle;
    std::string error;
    bool wasEmpty = false;
    bool inUse = false;
};

}  // namespace fwu::station
