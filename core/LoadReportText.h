// What the reader made of a firmware file, in the lines the command-line tool's `info` command
// prints and the web page shows, so that every program describes a file alike.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "FileReport.h"
#include "FirmwareImage.h"

namespace fwu {

// A name that ends in ".bin" in any case is a raw image; anything else is Intel HEX.
bool IsRawFileName(std::string_view name);

// The lines for a successful load of `shownName` (as the user named it), read as a raw image
// when `raw`; `file` is read again for its size when it is a raw file. `checksum` is the
// loaded image's.
std::string LoadReportText(const std::string& shownName, const std::filesystem::path& file,
                           bool raw, const FileReport& report, int checksum);

}  // namespace fwu
