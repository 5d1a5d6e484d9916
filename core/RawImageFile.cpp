#include "RawImageFile.h"

#include <cerrno>
#include <fstream>

#include "FileAccess.h"

namespace fwu {

std::string DisplayName(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

FileReport ReadRawFile(const std::filesystem::path& path, Image& out) {
    FileReport report;
    std::ifstream file;
    if (report.message = OpenForReading(path, file); !report.message.empty()) {
        report.result = FileResult::kCannotOpen;
        return report;
    }
    out.fill(kRawFill);
    errno = 0;
    file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    // A short file sets eof and fail; only bad means the system failed the read.
    if (file.bad()) {
        report.result = FileResult::kReadError;
        report.message = DisplayName(path) + ": read error: " + ErrnoText(errno, "I/O error");
        return report;
    }
    report.rawBytesRead = static_cast<long>(file.gcount());
    return report;
}

FileReport WriteRawFile(const std::filesystem::path& path, const Image& image) {
    FileReport report;
    std::ofstream file;
    if (report.message = OpenForWriting(path, file); !report.message.empty()) {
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
        report.message = DisplayName(path) + ": write error: " + ErrnoText(errno, "I/O error");
    }
    return report;
}

}  // namespace fwu
