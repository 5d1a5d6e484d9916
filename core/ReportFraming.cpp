#include "ReportFraming.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace fwu {

namespace {

// The devices recognise the start of a download by a fixed 8-byte marker: four pairs of a byte
// and its complement, easy to pick out in a capture of the reports.
constexpr std::array<std::uint8_t, 8> kStartMarker{0x5A, 0xA5, 0x3C, 0xC3, 0x69, 0x96, 0x0F, 0xF0};

// Chunk8 devices tell their start marker from a Block64 start block by its eighth byte.
constexpr std::uint8_t kChunk8MarkerLastByte = 0xE1;
static_assert(kChunk8MarkerLastByte != kStartMarker[7]);

// Block64 start block: the marker, then its last byte repeated to fill 64 bytes.
constexpr std::array<std::uint8_t, 64> MakeBlock64StartBlock() {
    std::array<std::uint8_t, 64> block{};
    std::copy(kStartMarker.begin(), kStartMarker.end(), block.begin());
    std::fill(block.begin() + kStartMarker.size(), block.end(), kStartMarker.back());
    return block;
}

// Chunk8 start marker: the first seven marker bytes and a different eighth byte.
constexpr std::array<std::uint8_t, 8> MakeChunk8StartMarker() {
    std::array<std::uint8_t, 8> marker = kStartMarker;
    marker[7] = kChunk8MarkerLastByte;
    return marker;
}

// Byte 0 of every report: the report ID; the devices use none.
constexpr std::uint8_t kReportId = 0x00;
// Addressed32 reports: bytes 1-2 carry the big-endian image offset, the data follow.
constexpr std::size_t kAddressBytes = 2;

constexpr Framing kBlock64Framing{true, 256, 64, 1 + 64, 64 * 10'000};
constexpr Framing kChunk8Framing{true, 2048, 8, 1 + 8, 8 * 10'000};
constexpr Framing kAddressed32Framing{false, 512, 32, 1 + 2 + 32, 32 * 10'000};

static_assert(kBlock64Framing.dataReports * kBlock64Framing.imageBytesPerReport == kImageSize);
static_assert(kChunk8Framing.dataReports * kChunk8Framing.imageBytesPerReport == kImageSize);
static_assert(kAddressed32Framing.dataReports * kAddressed32Framing.imageBytesPerReport ==
              kImageSize);

void PutStartReport(DeviceKind kind, std::span<std::uint8_t> out) {
    if (kind == DeviceKind::kBlock64) {
        std::copy(kBlock64StartBlock.begin(), kBlock64StartBlock.end(), out.begin() + 1);
    } else {
        std::copy(kChunk8StartMarker.begin(), kChunk8StartMarker.end(), out.begin() + 1);
    }
}

void PutDataReport(DeviceKind kind, int k, const Image& image, std::span<std::uint8_t> out) {
    const Framing& framing = FramingOf(kind);
    const auto bytes = static_cast<std::size_t>(framing.imageBytesPerReport);
    const std::size_t offset = static_cast<std::size_t>(k) * bytes;
    std::size_t at = 1;
    if (!framing.hasStartReport) {
        out[1] = static_cast<std::uint8_t>(offset >> 8);
        out[2] = static_cast<std::uint8_t>(offset & 0xFF);
        at += kAddressBytes;
    }
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), bytes, out.begin() + at);
}

}  // namespace

extern const std::array<std::uint8_t, 64> kBlock64StartBlock = MakeBlock64StartBlock();
extern const std::array<std::uint8_t, 8> kChunk8StartMarker = MakeChunk8StartMarker();

const Framing& FramingOf(DeviceKind kind) {
    switch (kind) {
        case DeviceKind::kBlock64: return kBlock64Framing;
        case DeviceKind::kChunk8: return kChunk8Framing;
        case DeviceKind::kAddressed32:
        case DeviceKind::kAddressed32B: break;
    }
    return kAddressed32Framing;
}

int ReportCount(DeviceKind kind) {
    const Framing& framing = FramingOf(kind);
    return framing.dataReports + (framing.hasStartReport ? 1 : 0);
}

void BuildReport(DeviceKind kind, int index, const Image& image, std::span<std::uint8_t> out) {
    assert(out.size() >= static_cast<std::size_t>(FramingOf(kind).minReportLength));
    assert(index >= 0 && index < ReportCount(kind));
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    out[0] = kReportId;
    if (FramingOf(kind).hasStartReport) {
        if (index == 0) {
            PutStartReport(kind, out);
            return;
        }
        --index;
    }
    PutDataReport(kind, index, image, out);
}

int ProgressAfterDataReport(DeviceKind kind, int k) {
    return k * FramingOf(kind).progressStep / static_cast<int>(kImageSize);
}

}  // namespace fwu
