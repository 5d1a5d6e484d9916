// info: the load report of a file in words.
#include <filesystem>
#include <system_error>

#include <fmt/core.h>

#include "Commands.h"
#include "ExitCode.h"
#include "Messages.h"

namespace fwu::cli {

namespace {

void Line(std::string_view label, std::string_view value) {
    fmt::print("{:<15} {}\n", fmt::format("{}:", label), value);
}

std::string Range(std::uint32_t low, std::uint32_t high) {
    return fmt::format("0x{:04X}-0x{:04X}", low, high);
}

std::string BadChecksums(const FileReport& report) {
    if (report.badChecksumRecords == 0) return "none";
    std::string lines;
    for (long line : report.badChecksumLines)
        lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    const bool all = static_cast<long>(report.badChecksumLines.size()) == report.badChecksumRecords;
    return fmt::format("{} record{} ({}line{} {}{}), data kept", report.badChecksumRecords,
                       report.badChecksumRecords == 1 ? "" : "s", all ? "" : "first at ",
                       report.badChecksumLines.size() == 1 ? "" : "s", lines, all ? "" : ", ...");
}

std::string EndOfReading(const FileReport& report) {
    if (report.endType < 0) return "at the end of the file (it has no end-of-file record)";
    if (report.endType == 1)
        return fmt::format("at the end-of-file record, line {}", report.endLine);
    return fmt::format(
        "at a record of unknown type {:02X}, line {} (the lines after it are not read)",
        report.endType, report.endLine);
}

void PrintHexReport(const FileReport& report) {
    Line("Data records", std::to_string(report.dataRecords));
    Line("Bytes stored", std::to_string(report.bytesStored));
    Line("Address range", report.bytesStored > 0
                              ? Range(report.lowestAddress, report.highestAddress)
                              : std::string("none (no byte stored)"));
    Line("Bytes dropped",
         fmt::format("{} (outside 0x0000-0x{:04X})", report.bytesDropped, kImageSize - 1));
    Line("Bad checksums", BadChecksums(report));
    Line("Reading ended", EndOfReading(report));
}

void PrintRawReport(const FileOptions& options, const FileReport& report) {
    const long read = report.rawBytesRead;
    std::string value = std::to_string(read);
    if (read < static_cast<long>(kImageSize))
        value += fmt::format(" (the rest of the image is 0x{:02X})", kRawFill);
    Line("Bytes read", value);
    Line("Address range",
         read > 0 ? Range(0, static_cast<std::uint32_t>(read - 1)) : std::string("none"));
    std::error_code error;
    const auto size = std::filesystem::file_size(PathFromUtf8(options.file), error);
    if (!error && size > kImageSize) {
        Line("Bytes ignored",
             fmt::format("{} (past the image's {} bytes)", size - kImageSize, kImageSize));
    }
}

}  // namespace

int RunInfo(const FileOptions& options) {
    Image image;
    FileReport report;
    if (!LoadImageFile(options, image, report)) return kExitFileError;
    const FileFormat format = FormatOf(options);
    Line("File", fmt::format("{} ({})", options.file, FormatName(format)));
    Line("Image size", fmt::format("{} bytes (0x0000-0x{:04X})", kImageSize, kImageSize - 1));
    Line("Checksum", ChecksumText(ImageChecksum(image)));
    if (format == FileFormat::kBin) {
        PrintRawReport(options, report);
    } else {
        PrintHexReport(report);
    }
    WarnIfNoData(options, report);
    return kExitOk;
}

}  // namespace fwu::cli
