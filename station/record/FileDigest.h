// The firmware file's SHA-256, which a unit's record holds beside its checksum: the 16-bit
// checksum tells images apart on the dialog's screen, not files in a line's records.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace fwu::record {

// 64 lower-case hex digits; nullopt when the file cannot be read whole.
std::optional<std::string> FileSha256(const std::filesystem::path& path);

}  // namespace fwu::record
