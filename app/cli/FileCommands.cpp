// checksum and convert: the image of a file, without any device.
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
    fmt::print("{}\n", ChecksumText(ImageChecksum(image)));
    return kExitOk;
}

int RunConvert(const FileOptions& options, const std::string& output) {
    Image image;
    FileReport report;
    if (!LoadImageFile(options, image, report)) return kExitFileError;
    WarnIfNoData(options, report);
    const FileReport written = WriteRawFile(PathFromUtf8(output), image);
    if (!written.ok()) {
        PrintError(written.message);
        return kExitFileError;
    }
    return kExitOk;
}

}  // namespace fwu::cli
