// Raw (.bin) image files: the image byte for byte.
#pragma once

#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

#include "FileReport.h"
#include "FirmwareImage.h"

namespace fwu {

// Reads up to 16,384 bytes from the start of the file into `out`, which is first filled with
// 0x00. `out` is only meaningful when the report is ok.
FileReport ReadRawFile(const std::filesystem::path& path, Image& out);

// The same from a stream; `name` prefixes messages.
FileReport ReadRaw(std::istream& in, const std::string& name, Image& out);

// Writes the whole image to the file, or leaves it as it was: the image goes to a new file
// beside it, flushed to the disk, that then replaces it (the file a link names, through a
// link). A device or a FIFO is written to directly.
FileReport WriteRawFile(const std::filesystem::path& path, const Image& image);

// The same for any `bytes`: the file holds all of them, or is as it was.
FileReport WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// A file name as messages show it: the path in UTF-8.
std::string DisplayName(const std::filesystem::path& path);

}  // namespace fwu
