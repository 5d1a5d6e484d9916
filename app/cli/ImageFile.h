// Firmware files as the command line names them: Intel HEX unless the name ends in ".bin"
// (any case), or as --format says.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Downloader.h"
#include "FileReport.h"
#include "FirmwareImage.h"

namespace fwu::cli {

enum class FileFormat { kHex, kBin };

struct FileOptions {
    std::string file;    // UTF-8, as given
    std::string format;  // "hex", "bin" or empty (decided by the name)
    // The trust policy (--signature, --trusted-key, --require-signature).
    std::string signature;  // empty: FILE.minisig
    std::vector<std::string> trustedKeys;
    bool requireSignature = false;
};

// A UTF-8 argument as a path; the narrow std::filesystem::path constructor would read it in
// the ANSI code page on Windows.
std::filesystem::path PathFromUtf8(const std::string& utf8);

FileFormat FormatOf(const FileOptions& options);

// Reads the file into `image` as LoadIntoDownloader does (the same rules for its form); on
// failure prints why and returns false.
bool LoadImageFile(const FileOptions& options, Image& image, FileReport& report);

// Loads the file into the downloader as the dialog's open commands do, under the trust
// policy of the system's trusted-keys folder and the options; on failure (of the file, or of
// a --trusted-key that is no key) prints why and returns the exit status, else kExitOk.
int LoadIntoDownloader(const FileOptions& options, CDownloader& downloader);

// True when the loaded file put nothing into the image, which would then flash blank.
bool HoldsNoData(const FileReport& report, FileFormat format);
void WarnIfNoData(const FileOptions& options, const FileReport& report);
// Warns that a HEX file was not read whole (its reading ended before an end-of-file record,
// or a record checksum is wrong), and so is not flashed.
void WarnIfNotReadWhole(const FileReport& report);
// Names the data bytes that lie past the image's end, which are not flashed.
void WarnIfDropped(const FileOptions& options, const FileReport& report);

}  // namespace fwu::cli
