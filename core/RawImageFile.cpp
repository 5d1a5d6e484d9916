#include "RawImageFile.h"

#include <cerrno>
#include <fstream>

#include "FileAccess.h"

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
