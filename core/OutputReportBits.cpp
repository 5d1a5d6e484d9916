#include "OutputReportBits.h"

#include <algorithm>

namespace fwu {

namespace {

// A report longer than this many bits would not fit the 16-bit length anyway.
constexpr std::uint64_t kMaxReportBits = std::uint64_t{0xFFFF} * 8;

}  // namespace

void OutputReportBits::Add(std::uint32_t reportId, std::uint64_t bits) {
    std::uint64_t& total = bitsById[reportId];
    total = std::min(kMaxReportBits, total + std::min(bits, kMaxReportBits));
}

std::uint16_t OutputReportBits::ByteLength() const {
    if (bitsById.empty()) return 0;
    std::uint64_t longest = 0;
    for (const auto& [id, bits] : bitsById) longest = std::max(longest, bits);
    const std::uint64_t bytes = (longest + 7) / 8 + 1;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(bytes, 0xFFFF));
}

}  // namespace fwu
