/*
 * Opens firmware and other files for reading or writing and turns each failure into a message that
 * names the file. OpenForReading refuses a directory by its path, then lets OpenWithoutBlocking
 * open and classify the file. It refuses anything but a regular file within the limit before
 * giving the buffer to an InputFile. ReadWholeFile builds on it and reads in 64 KB chunks up to a
 * byte limit, and MemoryInput gives the same istream interface over bytes already in memory.
 */
#include "FileAccess.h"

#include <cerrno>
#include <system_error>

#include "FileOpen.h"
#include "RawImageFile.h"

namespace fwu {

std::string ErrnoText(int error, const char* fallback) {
    // errno is cleared before each call that sets it, so 0 means the call gave no reason.
    if (error == 0) return fallback;
    return std::error_code(error, std::generic_category()).message();
}

namespace {

std::string RefuseDirectory(const std::filesystem::path& path, const char* what) {
    std::error_code ec;
    // A path that is not a directory, or whose kind cannot be learned, gives no refusal here and
    // is left to the open.
    if (!std::filesystem::is_directory(path, ec)) return {};
    return DisplayName(path) + ": " + what + ": " +
           std::make_error_code(std::errc::is_a_directory).message();
}

}  // namespace

void InputFile::Use(std::unique_ptr<std::streambuf> opened) {
    buffer = std::move(opened);
    // Installing a buffer also clears the badbit the stream got from its null buffer at
    // construction.
    rdbuf(buffer.get());
}

namespace {

const char* TypeName(FileType type) {
    switch (type) {
        case FileType::kFifo: return "a FIFO";
        case FileType::kDevice: return "a device";
        case FileType::kSocket: return "a socket";
        default: return "not a file of data";
    }
}

std::string SizeText(std::uintmax_t bytes) {
    // 1048576 gives "1 MB", 16384 gives "16 KB", and 1000 gives "1000 bytes".
    if (bytes % (1024 * 1024) == 0) return std::to_string(bytes / (1024 * 1024)) + " MB";
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string OpenForReading(const std::filesystem::path& path, InputFile& file,
                           std::uintmax_t limit) {
    if (std::string refused = RefuseDirectory(path, "cannot open"); !refused.empty()) {
        return refused;
    }
    OpenedFile opened = OpenWithoutBlocking(path, limit);
    const std::string name = DisplayName(path);
    if (opened.error) return name + ": cannot open: " + opened.error.message();
    // The check above goes by the path; this one goes by what was actually opened.
    if (opened.type == FileType::kDirectory) {
        return name + ": cannot open: " + std::make_error_code(std::errc::is_a_directory).message();
    }
    if (opened.type != FileType::kRegular) {
        return name + ": not a regular file (" + TypeName(opened.type) + ")";
    }
    // This is the size seen at the open; a file that grows later is still cut at the limit by its
    // buffer.
    if (opened.size > limit) {
        return name + ": larger than " + SizeText(limit) + ", which no firmware file is";
    }
    file.Use(std::move(opened.buffer));
    return {};
}

std::string OpenForWriting(const std::filesystem::path& path, std::ofstream& file) {
    if (std::string refused = RefuseDirectory(path, "cannot create"); !refused.empty()) {
        return refused;
    }
    errno = 0;
    file.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (file.is_open()) return {};
    return DisplayName(path) + ": cannot create: " + ErrnoText(errno, "the system refused it");
}

FileReport ReadWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& bytes,
                         bool& tooLarge) {
    bytes.clear();
    tooLarge = false;
    InputFile file;
    if (std::string refused = OpenForReading(path, file, kMaxFirmwareFileSize); !refused.empty()) {
        return FailedReport(FileResult::kCannotOpen, std::move(refused));
    }
    std::string chunk(64 * 1024, '\0');
    for (;;) {
        errno = 0;
        // A short read sets eofbit and failbit, so the next pass reads nothing, gcount is 0 and
        // the loop ends with the bytes gathered.
        file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        if (file.bad()) {
            return FailedReport(FileResult::kReadError,
                               DisplayName(path) + ": read error: " + ErrnoText(errno, "I/O error"));
        }
        const auto got = static_cast<std::size_t>(file.gcount());
        if (got == 0) return {};
        // With a limit of 16384, a 20000-byte file fails on its first chunk, while a file of
        // exactly 16384 bytes is kept.
        if (bytes.size() + got > limit) {
            bytes.clear();
            tooLarge = true;
            return {};
        }
        bytes.append(chunk.data(), got);
    }
}

MemoryInput::MemoryInput(const std::string& bytes) : std::istream(static_cast<std::streambuf*>(this)) {
    char* begin = const_cast<char*>(bytes.data());  // a get area is only read from
    setg(begin, begin, begin + bytes.size());
}

}  // namespace fwu
