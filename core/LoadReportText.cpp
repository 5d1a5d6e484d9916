/*
 * Builds the load report as labelled lines. LoadReportText writes the file, image size and
 * checksum lines, then the raw or Intel HEX lines, each through LabelledLine with numbers
 * formatted by Hex. HexLines reads only counters of the FileReport. RawLines also asks the file
 * system for the file's size, to report bytes past the image.
 */
#include "LoadReportText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace fwu {

namespace {

// Gives zero-padded upper-case hex of at least `digits` digits: Hex(0x3F, 4) gives "003F", and
// longer values are not cut.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// "Label:" left-aligned in 15 columns, then the value.
std::string LabelledLine(std::string_view label, const std::string& value) {
    std::string head = std::string(label) + ":";
    // A label of 14 characters or more gets no padding. "Data records:" has 13 characters and is
    // padded to 15, so its value starts in column 17.
    head.resize(std::max<std::size_t>(head.size(), 15), ' ');
    return head + " " + value + "\n";
}

std::string Range(std::uint32_t low, std::uint32_t high) {
    return "0x" + Hex(low, 4) + "-0x" + Hex(high, 4);
}

std::string BadChecksums(const FileReport& report) {
    const long count = report.badChecksumRecords;
    if (count == 0) return "none";
    std::string lines;
    for (long line : report.badChecksumLines)
        lines += (lines.empty() ? "" : ", ") + std::to_string(line);
    const bool all = static_cast<long>(report.badChecksumLines.size()) == count;
    return std::to_string(count) + " record" + (count == 1 ? "" : "s") + " (" +
           (all ? "" : "first at ") + "line" + (report.badChecksumLines.size() == 1 ? "" : "s") +
           " " + lines + (all ? "" : ", ...") + "), data kept";
}

std::string EndOfReading(const FileReport& report) {
    // A negative endType means no ending record was met, and 1 is the end-of-file record. Any
    // other type is printed as two hex digits, so type 6 reads "06".
    if (report.endType < 0) {
        return "at the end of the file, line " + std::to_string(report.lastLine) +
               " (it has no end-of-file record: it may be cut short, and is not flashed)";
    }
    const std::string line = std::to_string(report.endLine);
    if (report.endType == 1) return "at the end-of-file record, line " + line;
    return "at a record of unknown type " + Hex(static_cast<unsigned>(report.endType), 2) +
           ", line " + line + " (the lines after it are not read)";
}

std::string HexLines(const FileReport& report) {
    return LabelledLine("Data records", std::to_string(report.dataRecords)) +
           LabelledLine("Bytes stored", std::to_string(report.bytesStored)) +
           LabelledLine("Address range", report.bytesStored > 0
                                     ? Range(report.lowestAddress, report.highestAddress)
                                     : std::string("none (no byte stored)")) +
           LabelledLine("Bytes dropped", std::to_string(report.bytesDropped) + " (outside 0x0000-0x" +
                                     Hex(kImageSize - 1, 4) + ")") +
           LabelledLine("Bad checksums", BadChecksums(report)) +
           LabelledLine("Reading ended", EndOfReading(report));
}

std::string RawLines(const std::filesystem::path& file, const FileReport& report) {
    const long read = report.rawBytesRead;
    std::string value = std::to_string(read);
    if (read < static_cast<long>(kImageSize))
        value += " (the rest of the image is 0x" + Hex(kRawFill, 2) + ")";
    std::string text = LabelledLine("Bytes read", value);
    text += LabelledLine("Address range",
                 read > 0 ? Range(0, static_cast<std::uint32_t>(read - 1)) : std::string("none"));
    std::error_code error;
    // This overload reports failure through error instead of throwing, and then the ignored-bytes
    // line is left out.
    const auto size = std::filesystem::file_size(file, error);
    if (!error && size > kImageSize) {
        text += LabelledLine("Bytes ignored", std::to_string(size - kImageSize) + " (past the image's " +
                                          std::to_string(kImageSize) + " bytes)");
    }
    return text;
}

}  // namespace

bool IsRawFileName(std::string_view name) {
    constexpr std::string_view kSuffix = ".bin";
    if (name.size() < kSuffix.size()) return false;
    // Compares the last four characters, lower-cased, with ".bin", so "FW.BIN" matches. The cast
    // keeps tolower's argument in range for negative chars.
    return std::equal(
        kSuffix.begin(), kSuffix.end(), name.end() - kSuffix.size(),
        [](char want, char got) { return want == std::tolower(static_cast<unsigned char>(got)); });
}

std::string LoadReportText(const std::string& shownName, const std::filesystem::path& file,
                           bool raw, const FileReport& report, int checksum) {
    std::string text = LabelledLine("File", shownName + (raw ? " (raw binary)" : " (Intel HEX)"));
    text += LabelledLine("Image size", std::to_string(kImageSize) + " bytes (0x0000-0x" +
                                   Hex(kImageSize - 1, 4) + ")");
    // Only the low 16 bits are shown: a checksum of 0x12345 prints as 2345.
    text += LabelledLine("Checksum", Hex(static_cast<unsigned>(checksum & 0xFFFF), 4));
    return text + (raw ? RawLines(file, report) : HexLines(report));
}

}  // namespace fwu
