/*
 * Loads one firmware file into a downloader and sums the result up as a StationFileCheck. The
 * check stays unstartable with kFileError unless every step passes. A load failure, a refused
 * signature and an incomplete read are tested in that order, and the first one found sets the
 * problem.
 */
#include "StationFile.h"

#include <filesystem>

#include <QFile>
#include <QFileInfo>

#include "EndRecordCheck.h"
#include "SignatureMessages.h"
#include "Texts.h"

namespace fwu::qt {

StationFileCheck LoadStationFile(CDownloader& downloader, const QString& path) {
    StationFileCheck check;
    check.file = QFileInfo(path).absoluteFilePath();
    const std::filesystem::path file(QFile::encodeName(path).toStdString());
    // The test ignores case, so FW.BIN also loads raw; any other suffix, or none, is read as Intel
    // HEX.
    const bool raw =
        QFileInfo(path).suffix().compare(QStringLiteral("bin"), Qt::CaseInsensitive) == 0;
    if (!(raw ? downloader.LoadBinFile(file) : downloader.LoadHexFile(file))) {
        check.problem = QString::fromStdString(downloader.GetFileReport().message);
        return check;
    }
    check.checksum = ChecksumText(downloader.GetChecksum());
    check.signature = QString::fromStdString(SignatureSummary(downloader.GetSignatureCheck()));
    // Checksum and signature are filled before judging, so a refused or partly read file still
    // shows them. Only a refusal changes the status, to kRefused.
    if (const SignatureCheck& signature = downloader.GetSignatureCheck(); signature.Refused()) {
        check.problem = QString::fromStdString(UntrustedReason(signature));
        check.status = ExitStatus::kRefused;
    } else if (const auto notWhole = NotReadWholeText(downloader.GetFileReport())) {
        check.problem = QString::fromStdString(*notWhole);
    } else {
        check.startable = true;
        check.status = ExitStatus::kOk;
    }
    return check;
}

}  // namespace fwu::qt
