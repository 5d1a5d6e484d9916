// info: the load report of a file in words.
#include <fmt/core.h>

#include "Commands.h"
#include "ExitCode.h"
#include "LoadReportText.h"
#include "Messages.h"

namespace fwu::cli {

int RunInfo(const FileOptions& options) {
    Image image;
    FileReport report;
    if (!LoadImageFile(options, image, report)) return kExitFileError;
    const bool raw = FormatOf(options) == FileFormat::kBin;
    fmt::print("{}", LoadReportText(options.file, PathFromUtf8(options.file), raw, report,
                                    ImageChecksum(image)));
    WarnIfNoData(options, report);
    return kExitOk;
}

}  // namespace fwu::cli
