// libFuzzer target for the HEX reader. Besides crashes and sanitizer findings it checks what
// must hold for any input: a consistent report, an image untouched outside the reported
// range, and the same result whether the lines end with LF or CR LF.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "HexReader.h"

namespace {

using fwu::FileReport;
using fwu::Image;

FileReport Read(const std::string& text, Image& image) {
    std::istringstream in(text);
    return fwu::ReadHex(in, "fuzz.hex", image);
}

void Require(bool condition) {
    if (!condition) std::abort();
}

void CheckReport(const FileReport& report, const Image& image) {
    Require(report.ok() == report.message.empty());
    if (!report.ok()) {
        Require(report.message.rfind("fuzz.hex", 0) == 0);
        return;
    }
    const auto listed = static_cast<std::size_t>(report.badChecksumRecords);
    Require(report.badChecksumLines.size() == std::min(listed, fwu::kMaxBadChecksumLines));
    Require(report.bytesStored >= 0 && report.bytesDropped >= 0);
    if (report.bytesStored == 0) {
        Require(std::all_of(image.begin(), image.end(), [](auto b) { return b == fwu::kHexFill; }));
        return;
    }
    Require(report.lowestAddress <= report.highestAddress);
    Require(report.highestAddress < fwu::kImageSize);
    for (std::size_t i = 0; i < fwu::kImageSize; ++i) {
        if (i < report.lowestAddress || i > report.highestAddress) Require(image[i] == fwu::kHexFill);
    }
}

bool SameReport(const FileReport& a, const FileReport& b) {
    return a.result == b.result && a.message == b.message && a.dataRecords == b.dataRecords &&
           a.bytesStored == b.bytesStored && a.bytesDropped == b.bytesDropped &&
           a.badChecksumRecords == b.badChecksumRecords &&
           a.badChecksumLines == b.badChecksumLines && a.lowestAddress == b.lowestAddress &&
           a.highestAddress == b.highestAddress && a.endLine == b.endLine &&
           a.endType == b.endType;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Image image;
    const FileReport report = Read(text, image);
    CheckReport(report, image);

    // A CR already in the input would make the CR LF form a different text.
    if (text.find('\r') == std::string::npos) {
        Image crlfImage;
        const FileReport crlf = Read(WithCrLf(text), crlfImage);
        Require(SameReport(report, crlf));
        Require(!report.ok() || image == crlfImage);
    }
    return 0;
}
