// What the reader made of a firmware file, in the same lines as the command-line tool's
// `info` command prints them, so that the page and the tool describe a file alike.
#pragma once

#include <string>

#include "FileReport.h"
#include "FirmwareImage.h"

namespace fwu::web {

// Raw (.bin) unless the name ends in ".bin" in any case: the command-line tool's rule.
bool IsRawFileName(const std::string& name);

// The lines for a successful load of `name` (a path the standard library can open, which
// is read again for its size when it is a raw file); `checksum` is the loaded image's.
std::string LoadReportText(const std::string& name, const FileReport& report, int checksum);

}  // namespace fwu::web
