// HID output report layouts of the three framings, as pure functions over the image.
//
// Every report starts with byte 0 = 0x00 (the report ID; the devices use none) and is sent
// with exactly the device's output report length L, which counts byte 0. Bytes past a
// layout are 0. A download is the start report (if the kind has one) followed by the data
// reports in order; "report index" below counts over that whole sequence.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "DeviceKinds.h"
#include "FirmwareImage.h"

namespace fwu {

struct Framing {
    bool hasStartReport;
    int dataReports;          // 256, 2,048 or 512
    int imageBytesPerReport;  // 64, 8 or 32
    int minReportLength;      // smallest L that holds the whole layout, byte 0 included
    int progressStep;         // imageBytesPerReport * 10,000 (progress = k * step / 16,384)
};

const Framing& FramingOf(DeviceKind kind);

// Start report + data reports.
int ReportCount(DeviceKind kind);

// The Block64 start block (bytes 1-64 of its start report) and the Chunk8 start marker
// (bytes 1-8 of its start report); see ReportFraming.cpp for their structure.
extern const std::array<std::uint8_t, 64> kBlock64StartBlock;
extern const std::array<std::uint8_t, 8> kChunk8StartMarker;

// Builds report `index` (0 = first report sent) of `kind` into `out`, whose size is L.
// Requires out.size() >= FramingOf(kind).minReportLength and 0 <= index < ReportCount(kind).
void BuildReport(DeviceKind kind, int index, const Image& image, std::span<std::uint8_t> out);

// Progress value (0-10,000 scale) after data report k has been written.
int ProgressAfterDataReport(DeviceKind kind, int k);

}  // namespace fwu
