#include "RawImageFile.h"

#include <cerrno>
#include <fstream>
#include <random>
#include <span>
#include <string>

#include "FileAccess.h"
#include "FileSync.h"

namespace fwu {

std::string DisplayName(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

FileReport ReadRaw(std::istream& in, const std::string& name, Image& out) {
    FileReport report;
    out.fill(kRawFill);
    errno = 0;
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A short file sets eof and fail; only bad means the system failed the read.
    if (in.bad()) {
        report.result = FileResult::kReadError;
        report.message = name + ": read error: " + ErrnoText(errno, "I/O error");
        return report;
    }
    report.rawBytesRead = static_cast<long>(in.gcount());
    return report;
}

FileReport ReadRawFile(const std::filesystem::path& path, Image& out) {
    InputFile file;
    if (std::string refused = OpenForReading(path, file, kMaxFirmwareFileSize); !refused.empty()) {
        FileReport report;
        report.result = FileResult::kCannotOpen;
        report.message = std::move(refused);
        return report;
    }
    return ReadRaw(file, DisplayName(path), out);
}

namespace {

FileReport WriteDirectly(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    FileReport report;
    std::ofstream file;
    if (report.message = OpenForWriting(path, file); !report.message.empty()) {
        report.result = FileResult::kCannotOpen;
        return report;
    }
    errno = 0;
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Buffered data may only fail on the way out, so the close is part of the write.
    file.close();
    if (file.fail()) {
        report.result = FileResult::kWriteError;
        report.message = DisplayName(path) + ": write error: " + ErrnoText(errno, "I/O error");
    }
    return report;
}

// The image in a new file beside `target`, under a name nothing had: created in one step, so
// that a file or a link planted under that name in a shared folder is never written through.
FileReport WriteTemporaryBeside(const std::filesystem::path& target,
                                const std::filesystem::path& shown, std::span<const std::uint8_t> bytes,
                                std::filesystem::path& temporary) {
    std::random_device random;
    FileReport report;
    for (;;) {
        temporary = target;
        temporary += ".tmp" + std::to_string(random() % 1000000);
        switch (WriteNewFile(temporary, bytes)) {
            case NewFile::kWritten: return report;
            case NewFile::kExists: continue;
            case NewFile::kCannotCreate:
                report.result = FileResult::kCannotOpen;
                report.message = DisplayName(shown) + ": cannot create: " +
                                 ErrnoText(errno, "the system refused it");
                return report;
            case NewFile::kWriteFailed:
                report.result = FileResult::kWriteError;
                report.message = DisplayName(shown) + ": write error: " + ErrnoText(errno, "I/O error");
                return report;
        }
    }
}

// Through a link, the file it names is replaced, not the link.
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target;
}

FileReport WriteWhole(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // A device or a FIFO is written to as it is: it cannot be replaced, and is meant itself.
    // A folder is refused as it is.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return WriteDirectly(path, bytes);
    }
    const std::filesystem::path target = ReplacedFile(path);
    std::filesystem::path temporary;
    FileReport report = WriteTemporaryBeside(target, path, bytes, temporary);
    if (!report.ok()) return report;  // nothing was left behind
    if (std::filesystem::exists(status)) {
        std::filesystem::permissions(temporary, status.permissions(), ec);
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        report.result = FileResult::kWriteError;
        report.message = DisplayName(path) + ": cannot replace: " + ec.message();
        std::filesystem::remove(temporary, ec);
        return report;
    }
    // The new entry in the folder lasts too.
    const std::filesystem::path folder = target.parent_path();
    SyncToDisk(folder.empty() ? std::filesystem::path(".") : folder);
    return report;
}

}  // namespace

FileReport WriteRawFile(const std::filesystem::path& path, const Image& image) {
    return WriteWhole(path, image);
}

FileReport WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
    return WriteWhole(path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace fwu
