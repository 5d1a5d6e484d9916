// info: the load report of a file in words, and its signature's state. verify: whether the
// file has a good signature by a trusted key.
#include <fmt/core.h>

#include "Commands.h"
#include "ExitCode.h"
#include "JsonOutput.h"
#include "LoadReportText.h"
#include "Messages.h"
#include "SimulatedTransport.h"
#include "SignatureMessages.h"
#include "TrustOptions.h"

namespace fwu::cli {

int RunInfo(const FileOptions& options) {
    SimulatedTransport none;  // a load touches no device
    CDownloader downloader(none);
    if (const int status = LoadIntoDownloader(options, downloader); status != kExitOk) return status;
    const bool raw = FormatOf(options) == FileFormat::kBin;
    const FileReport& report = downloader.GetFileReport();
    fmt::print("{}{}", LoadReportText(options.file, PathFromUtf8(options.file), raw, report,
                                      downloader.GetChecksum()),
               SignatureLine(downloader.GetSignatureCheck()));
    WarnIfNoData(options, report);
    WarnIfNotReadWhole(report);
    return kExitOk;
}

int RunVerify(const FileOptions& options, bool json) {
    SimulatedTransport none;
    CDownloader downloader(none);
    if (const int status = LoadIntoDownloader(options, downloader); status != kExitOk) return status;
    const SignatureCheck& check = downloader.GetSignatureCheck();
    const bool good = check.state == SignatureState::kGood;
    if (json) {
        PrintSignatureJson(check);
    } else {
        fmt::print("File:      {}\n{}", options.file, SignatureLine(check));
        if (!good) PrintError("not verified: {}", UntrustedReason(check));
    }
    return good ? kExitOk : kExitUntrusted;
}

}  // namespace fwu::cli
