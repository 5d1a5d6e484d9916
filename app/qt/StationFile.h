// The firmware file a station is to flash, loaded and judged once before the station starts,
// by the same load and trust steps as every program: a file that cannot be read, one not read
// whole, and one the trust policy refuses would fail every unit alike, so the station does
// not start on it.
#pragma once

#include <optional>

#include <QString>

#include "Downloader.h"
#include "Outcomes.h"

namespace fwu::qt {

struct StationFileCheck {
    bool startable = false;
    QString problem;                             // why not: names the file and what to do
    ExitStatus status = ExitStatus::kFileError;  // why not, for --station's exit status
    QString file;                                // the absolute path
    QString checksum;
    QString signature;  // SignatureSummary
};

// Loads `path` into `downloader` (with the trust policy it has): a raw image when the name
// ends in .bin, Intel HEX otherwise.
StationFileCheck LoadStationFile(CDownloader& downloader, const QString& path);

}  // namespace fwu::qt
