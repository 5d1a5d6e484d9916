#include "FirmwareImage.h"

#include <numeric>

namespace fwu {

std::uint16_t ImageChecksum(const Image& image) {
    // 16,384 bytes of at most 0xFF cannot overflow 32 bits; the dialog shows the low 16.
    const std::uint32_t sum = std::accumulate(image.begin(), image.end(), std::uint32_t{0});
    return static_cast<std::uint16_t>(sum & 0xFFFFu);
}

}  // namespace fwu
