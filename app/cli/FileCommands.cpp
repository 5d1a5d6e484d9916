// checksum and convert: the image of a file, without any device.
#include <filesystem>
#include <system_error>

#include <fmt/core.h>

#include "Commands.h"
#include "ExitCode.h"
#include "Messages.h"
#include "RawImageFile.h"

namespace fwu::cli {

int RunChecksum(const FileOptions& options) {
    Image image;
    FileReport report;
    if (!LoadImageFile(options, image, report)) return kExitFileError;
    WarnIfNotReadWhole(report);
    fmt::print("{}\n", ChecksumText(ImageChecksum(image)));
    return kExitOk;
}

int RunConvert(const FileOptions& options, const std::string& output) {
    // Also through a link or a second name: the output would replace the file being read.
    std::error_code ec;
    if (std::filesystem::equivalent(PathFromUtf8(options.file), PathFromUtf8(output), ec)) {
        PrintError("{} is the input file {}: name another file for the raw image; nothing was "
                   "written",
                   output, options.file);
        return kExitUsage;
    }
    Image image;
    FileReport report;
    if (!LoadImageFile(options, image, report)) return kExitFileError;
    WarnIfNoData(options, report);
    WarnIfNotReadWhole(report);
    const FileReport written = WriteRawFile(PathFromUtf8(output), image);
    if (!written.ok()) {
        PrintError(written.message);
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace fwu::cli
