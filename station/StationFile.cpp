/*
 * Loads the firmware file into the downloader and turns the downloader's file report and signature
 * check into one FileCheck. FormFor picks the form and Load picks the overload by whether a
 * signature path was given. PrepareFile then judges in a fixed order: a failed load or a report
 * that is not ok comes first, then a refused signature, then a reading that did not end whole.
 * Only a file that passes all three is fit.
 */
#include "StationFile.h"

#include <fmt/core.h>

#include "EndRecordCheck.h"
#include "LoadReportText.h"
#include "SignatureMessages.h"

namespace fwu::station {

namespace {

FileForm FormFor(const FileInputs& inputs) {
    if (inputs.form) return *inputs.form;
    const std::u8string name = inputs.file.filename().u8string();
    // Without an asked form, the name decides; its UTF-8 bytes are copied into a plain std::string
    // for IsRawFileName.
    return IsRawFileName(std::string(name.begin(), name.end())) ? FileForm::kBin : FileForm::kHex;
}

bool Load(CDownloader& downloader, const FileInputs& inputs, FileForm form) {
    const bool raw = form == FileForm::kBin;
    // An empty signature path selects the overloads that take only the file.
    if (inputs.signature.empty()) {
        return raw ? downloader.LoadBinFile(inputs.file) : downloader.LoadHexFile(inputs.file);
    }
    return raw ? downloader.LoadBinFile(inputs.file, inputs.signature)
               : downloader.LoadHexFile(inputs.file, inputs.signature);
}

void Refuse(FileCheck& check, FileVerdict verdict, ExitStatus status, std::string problem) {
    check.verdict = verdict;
    check.status = status;
    check.problem = std::move(problem);
}

}  // namespace

FileCheck PrepareFile(CDownloader& downloader, FileInputs inputs) {
    FileCheck check;
    check.form = FormFor(inputs);
    // Set before Load, so the policy is already in place when the file and its signature are read.
    downloader.SetTrustPolicy(std::move(inputs.policy));
    const bool loaded = Load(downloader, inputs, check.form) && downloader.IsFileLoaded();
    const FileReport& report = downloader.GetFileReport();
    // A failed load or a report that is not ok is refused before any checksum or signature is
    // taken. Only kWrongForm is told apart; every other result is kUnreadable, and the reader's
    // message becomes the problem.
    if (!loaded || !report.ok()) {
        const bool wrongForm = report.result == FileResult::kWrongForm;
        Refuse(check, wrongForm ? FileVerdict::kWrongForm : FileVerdict::kUnreadable,
               ExitStatus::kFileError, report.message);
        return check;
    }
    // Only the low 16 bits, as four uppercase hex digits: a checksum of 0x12A2B gives "2A2B".
    check.checksum = fmt::format("{:04X}", downloader.GetChecksum() & 0xFFFF);
    check.signature = downloader.GetSignatureCheck();
    // Any state other than kGood leaves the version empty.
    if (check.signature.state == SignatureState::kGood) check.version = check.signature.claims.version;
    if (check.signature.Refused()) {
        Refuse(check, FileVerdict::kUntrusted, ExitStatus::kRefused,
               UntrustedReason(check.signature));
    } else if (const std::optional<DownloadOutcome> notWhole = RefuseFileNotReadWhole(report)) {
        Refuse(check, FileVerdict::kNotReadWhole, ExitStatus::kFileError, notWhole->reason);
    } else {
        check.verdict = FileVerdict::kFit;
        check.status = ExitStatus::kOk;
    }
    return check;
}

}  // namespace fwu::station
