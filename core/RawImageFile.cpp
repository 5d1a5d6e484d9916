#include "RawImageFile.h"

#include <cerrno>
#include <fstream>
#include <random>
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
    std::ifstream file;
    if (std::string refused = OpenForReading(path, file); !refused.empty()) {
        FileReport report;
        report.result = FileResult::kCannotOpen;
        report.message = std::move(refused);
        return report;
    }
    return ReadRaw(file, DisplayName(path), out);
}

namespace {

FileReport WriteDirectly(const std::filesystem::path& path, const std::filesystem::path& shown,
                         const Image& image) {
    FileReport report;
    std::ofstream file;
    if (report.message = OpenForWriting(path, file); !report.message.empty()) {
        if (path != shown) report.message = DisplayName(shown) + report.message.substr(DisplayName(path).size());
        report.result = FileResult::kCannotOpen;
        return report;
    }
    errno = 0;
    file.write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    // Buffered data may only fail on the way out, so the close is part of the write.
    file.close();
    if (file.fail()) {
        report.result = FileResult::kWriteError;
        report.message = DisplayName(shown) + ": write error: " + ErrnoText(errno, "I/O error");
    }
    return report;
}

// A name beside `path` that no file has yet.
std::filesystem::path TemporaryBeside(const std::filesystem::path& path) {
    std::random_device random;
    std::filesystem::path candidate;
    std::error_code ec;
    do {
        candidate = path;
        candidate += ".tmp" + std::to_string(random() % 1000000);
    } while (std::filesystem::exists(candidate, ec));
    return candidate;
}

// Through a link, the file it names is replaced, not the link.
std::filesystem::path ReplacedFile(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) return path;
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : target;
}

}  // namespace

FileReport WriteRawFile(const std::filesystem::path& path, const Image& image) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    // A device or a FIFO is written to as it is: it cannot be replaced, and is meant itself.
    // A folder is refused as it is.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        return WriteDirectly(path, path, image);
    }
    const std::filesystem::path target = ReplacedFile(path);
    const std::filesystem::path temporary = TemporaryBeside(target);
    FileReport report = WriteDirectly(temporary, path, image);
    if (report.ok() && !SyncToDisk(temporary)) {
        report.result = FileResult::kWriteError;
        report.message = DisplayName(path) + ": write error: " + ErrnoText(errno, "I/O error");
    }
    if (report.ok() && std::filesystem::exists(status)) {
        std::filesystem::permissions(temporary, status.permissions(), ec);
    }
    if (report.ok()) {
        std::filesystem::rename(temporary, target, ec);
        if (ec) {
            report.result = FileResult::kWriteError;
            report.message = DisplayName(path) + ": cannot replace: " + ec.message();
        }
    }
    if (!report.ok()) {
        std::filesystem::remove(temporary, ec);
        return report;
    }
    // The new entry in the folder lasts too.
    const std::filesystem::path folder = target.parent_path();
    SyncToDisk(folder.empty() ? std::filesystem::path(".") : folder);
    return report;
}

}  // namespace fwu
