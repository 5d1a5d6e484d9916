/*
 * Loads firmware image files through a CDownloader and prints what went wrong or was lost.
 * LoadIntoDownloader sets the trust policy, picks bin or hex, and loads with or without a
 * signature. It then maps the downloader's FileReport to an exit code. LoadImageFile runs the same
 * path on a throwaway downloader over a SimulatedTransport only to obtain the image. The Warn
 * functions read a FileReport afterwards and print warnings without changing the result.
 */
#include "ImageFile.h"

#include "EndRecordCheck.h"
#include "ExitCode.h"
#include "LoadReportText.h"
#include "Messages.h"
#include "RawImageFile.h"
#include "SimulatedTransport.h"
#include "TrustOptions.h"

namespace fwu::cli {

namespace {

bool Report(const FileReport& report) {
    if (report.ok()) return true;
    PrintError(report.message);
    return false;
}

}  // namespace

std::filesystem::path PathFromUtf8(const std::string& utf8) {
    // Copies the bytes into a u8string so the path is read as UTF-8, whatever the platform's
    // narrow encoding is.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

FileFormat FormatOf(const FileOptions& options) {
    if (options.format == "bin") return FileFormat::kBin;
    if (options.format == "hex") return FileFormat::kHex;
    // Any format other than "bin" or "hex", including an empty one, falls back to the file name:
    // raw file names load as bin, and all others load as hex.
    return IsRawFileName(options.file) ? FileFormat::kBin : FileFormat::kHex;
}

bool LoadImageFile(const FileOptions& options, Image& image, FileReport& report) {
    SimulatedTransport none;  // a load touches no device
    CDownloader downloader(none);
    const int status = LoadIntoDownloader(options, downloader);
    // The report is copied even on failure so the caller can see why the load failed.
    report = downloader.GetFileReport();
    if (status != kExitOk) return false;
    // The image is written only on success; on failure the caller's image is left as it was.
    image = downloader.GetImage();
    return true;
}

int LoadIntoDownloader(const FileOptions& options, CDownloader& downloader) {
    TrustPolicy policy;
    if (!MakeTrustPolicy(options, policy)) return kExitFileError;
    downloader.SetTrustPolicy(std::move(policy));
    const std::filesystem::path path = PathFromUtf8(options.file);
    const bool bin = FormatOf(options) == FileFormat::kBin;
    if (options.signature.empty()) {
        bin ? downloader.LoadBinFile(path) : downloader.LoadHexFile(path);
    } else {
        const std::filesystem::path signature = PathFromUtf8(options.signature);
        bin ? downloader.LoadBinFile(path, signature) : downloader.LoadHexFile(path, signature);
    }
    const FileReport& report = downloader.GetFileReport();
    // A file in the wrong form gets advice to try the other format, based on the format just used.
    if (report.result == FileResult::kWrongForm) {
        PrintError(report.message);
        PrintAdvice(bin ? "Give --format hex to read it as Intel HEX.\n"
                        : "Give --format bin to read it as a raw image.\n");
        return kExitFileError;
    }
    // Both conditions must hold, so an ok report with no file loaded still fails; Report prints
    // the message when the report is not ok.
    return Report(report) && downloader.IsFileLoaded() ? kExitOk : kExitFileError;
}

bool HoldsNoData(const FileReport& report, FileFormat format) {
    // Bin files are judged by raw bytes read and hex files by bytes stored, so a hex file that was
    // read but stored nothing counts as holding no data.
    return format == FileFormat::kBin ? report.rawBytesRead == 0 : report.bytesStored == 0;
}

void WarnIfNotReadWhole(const FileReport& report) {
    if (const std::optional<std::string> why = NotReadWholeText(report)) {
        PrintError("warning: {}; it is not flashed", *why);
    }
}

void WarnIfDropped(const FileOptions& options, const FileReport& report) {
    if (report.bytesDropped == 0) return;
    const bool one = report.bytesDropped == 1;
    // For example, 1 dropped byte prints "1 data byte lies ... it is not flashed", while 3 print
    // "3 data bytes lie ... they are not flashed". The limit shown is kImageSize - 1.
    PrintError("warning: {}: {} data byte{} past 0x{:04X}, outside the image: {} not flashed",
               options.file, report.bytesDropped, one ? " lies" : "s lie", kImageSize - 1,
               one ? "it is" : "they are");
}

void WarnIfNoData(const FileOptions& options, const FileReport& report) {
    const FileFormat format = FormatOf(options);
    if (!HoldsNoData(report, format)) return;
    PrintError(
        "warning: {} holds no data for the image (0x0000-0x3FFF): flashing it writes a "
        "blank image (all 0x{:02X})",
        options.file, format == FileFormat::kBin ? kRawFill : kHexFill);
}

}  // namespace fwu::cli
