// The firmware image: exactly 16,384 bytes, byte i is the device's byte for address i.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fwu {

inline constexpr std::size_t kImageSize = 0x4000;

using Image = std::array<std::uint8_t, kImageSize>;

// Fill value of a fresh image and of every address a HEX file leaves untouched.
inline constexpr std::uint8_t kHexFill = 0xFF;
// Fill value behind the end of a raw file shorter than the image.
inline constexpr std::uint8_t kRawFill = 0x00;

// 16-bit byte sum of the image, as the dialog shows it ("%.4X").
std::uint16_t ImageChecksum(const Image& image);

}  // namespace fwu
