/*
 * Checks each output report a simulated device receives against its kind's framing and copies
 * accepted image bytes into place. Receive runs the checks common to every report, then hands it
 * to TakeStart or TakeData, which both end with CheckPadding. Any rejection goes through Fail, and
 * the error it sets makes the model refuse everything until Reset.
 */
#include "DeviceModel.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "ReportFraming.h"

namespace fwu {

namespace {

std::string Hex4(std::size_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04zX", value);
    return text;
}

// The bytes a start report must carry after byte 0.
std::span<const std::uint8_t> StartContent(DeviceKind kind) {
    if (kind == DeviceKind::kBlock64) return kBlock64StartBlock;
    return kChunk8StartMarker;
}

}  // namespace

DeviceModel::DeviceModel(DeviceKind kind_, std::size_t reportLength_)
    : kind(kind_), reportLength(reportLength_) {
    image.fill(kHexFill);
}

void DeviceModel::Reset() {
    received = 0;
    error.clear();
    image.fill(kHexFill);
}

bool DeviceModel::Complete() const { return !HasError() && received == ReportCount(kind); }

// `received` counts only accepted reports, so the rejected one is numbered received + 1, and the
// first report reads "report 1".
bool DeviceModel::Fail(std::string why) {
    error = "report " + std::to_string(received + 1) + ": " + std::move(why);
    return false;
}

bool DeviceModel::Receive(std::span<const std::uint8_t> report) {
    if (HasError()) return false;
    const Framing& framing = FramingOf(kind);
    if (received >= ReportCount(kind)) return Fail("received after the last report");
    if (report.size() != reportLength) {
        return Fail("length " + std::to_string(report.size()) + ", expected " +
                    std::to_string(reportLength));
    }
    if (report.size() < static_cast<std::size_t>(framing.minReportLength)) {
        return Fail("length " + std::to_string(report.size()) + " cannot hold the " +
                    std::string(KindName(kind)) + " layout");
    }
    if (report[0] != 0) return Fail("report ID " + std::to_string(report[0]) + ", expected 0");
    // Only the first report of a kind with a start report is taken as the start; every other
    // report is data, placed by `received`.
    const bool ok = (framing.hasStartReport && received == 0) ? TakeStart(report)
                                                               : TakeData(report);
    if (ok) ++received;
    return ok;
}

bool DeviceModel::TakeStart(std::span<const std::uint8_t> report) {
    const std::span<const std::uint8_t> expected = StartContent(kind);
    if (!std::equal(expected.begin(), expected.end(), report.begin() + 1)) {
        return Fail(kind == DeviceKind::kBlock64 ? "not the Block64 start block"
                                                 : "not the Chunk8 start marker");
    }
    return CheckPadding(report, 1 + expected.size());
}

bool DeviceModel::TakeData(std::span<const std::uint8_t> report) {
    const Framing& framing = FramingOf(kind);
    // k counts data reports from 0 without the start report; with 5 image bytes per report, data
    // report 3 belongs at offset 15.
    const int k = received - (framing.hasStartReport ? 1 : 0);
    const auto bytes = static_cast<std::size_t>(framing.imageBytesPerReport);
    const std::size_t offset = static_cast<std::size_t>(k) * bytes;
    std::size_t at = 1;
    if (!framing.hasStartReport) {
        // Kinds without a start report carry the offset big-endian in bytes 1 and 2, so 0x0123
        // arrives as 0x01, 0x23, and image bytes start at byte 3.
        const std::size_t carried = (std::size_t{report[1]} << 8) | report[2];
        if (carried != offset) {
            return Fail("offset " + Hex4(carried) + ", expected " + Hex4(offset) +
                        " (data report " + std::to_string(k) + ")");
        }
        at = 3;
    }
    // Padding is checked before the copy, so a rejected report leaves the image unchanged.
    if (!CheckPadding(report, at + bytes)) return false;
    std::copy_n(report.begin() + static_cast<std::ptrdiff_t>(at), bytes,
                image.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

bool DeviceModel::CheckPadding(std::span<const std::uint8_t> report, std::size_t layoutEnd) {
    const auto nonZero = std::find_if(report.begin() + static_cast<std::ptrdiff_t>(layoutEnd),
                                      report.end(), [](std::uint8_t b) { return b != 0; });
    if (nonZero == report.end()) return true;
    // Names the index of the first nonzero padding byte within the report.
    return Fail("byte " + std::to_string(nonZero - report.begin()) +
                " past the layout is not 0");
}

}  // namespace fwu
