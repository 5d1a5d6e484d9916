// The SHA-256 of a firmware file's bytes, which a unit's record holds beside the image's
// checksum: the 16-bit checksum tells images apart on a screen, not files in a line's records.
// Internal to the core's image side.
#pragma once

#include <string>
#include <string_view>

namespace fwu {

// 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

}  // namespace fwu
