#include "ImageFile.h"

#include <algorithm>
#include <cctype>

#include "HexReader.h"
#include "Messages.h"
#include "RawImageFile.h"

namespace fwu::cli {

namespace {

bool EndsWithBin(const std::string& name) {
    constexpr std::string_view kSuffix = ".bin";
    if (name.size() < kSuffix.size()) return false;
    return std::equal(
        kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
        [](char want, char got) { return want == std::tolower(static_cast<unsigned char>(got)); });
}

bool Report(const FileReport& report) {
    if (report.ok()) return true;
    PrintError(report.message);
    return false;
}

}  // namespace

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

FileFormat FormatOf(const FileOptions& options) {
    if (options.format == "bin") return FileFormat::kBin;
    if (options.format == "hex") return FileFormat::kHex;
    return EndsWithBin(options.file) ? FileFormat::kBin : FileFormat::kHex;
}

std::string_view FormatName(FileFormat format) {
    return format == FileFormat::kBin ? "raw binary" : "Intel HEX";
}

bool LoadImageFile(const FileOptions& options, Image& image, FileReport& report) {
    const std::filesystem::path path = PathFromUtf8(options.file);
    report =
        FormatOf(options) == FileFormat::kBin ? ReadRawFile(path, image) : ReadHexFile(path, image);
    return Report(report);
}

bool LoadIntoDownloader(const FileOptions& options, CDownloader& downloader) {
    const std::filesystem::path path = PathFromUtf8(options.file);
    if (FormatOf(options) == FileFormat::kBin) {
        downloader.LoadBinFile(path);
    } else {
        downloader.LoadHexFile(path);
    }
    return Report(downloader.GetFileReport()) && downloader.IsFileLoaded();
}

bool HoldsNoData(const FileReport& report, FileFormat format) {
    return format == FileFormat::kBin ? report.rawBytesRead == 0 : report.bytesStored == 0;
}

void WarnIfNoData(const FileOptions& options, const FileReport& report) {
    const FileFormat format = FormatOf(options);
    if (!HoldsNoData(report, format)) return;
    PrintError(
        "warning: {} holds no data for the image (0x0000-0x3FFF): flashing it writes a "
        "blank image (all 0x{:02X})",
        options.file, format == FileFormat::kBin ? kRawFill : kHexFill);
}

}  // namespace fwu::cli
