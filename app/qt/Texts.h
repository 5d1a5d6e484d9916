// The window's own words. The download's messages come from the download flow; the file
// chooser filters and the file error texts are the Windows dialog's.
#pragma once

#include <QString>
#include <string_view>

#include "FwuVersion.h"

namespace fwu::qt {

// "%.4X", as the dialog shows it.
inline QString ChecksumText(int checksum) {
    // Keeps only the low 16 bits and pads them to four upper-case hex digits: 0x1A2 shows as
    // "01A2", and -1 becomes 0xFFFF, shown as "FFFF".
    return QStringLiteral("%1").arg(checksum & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();
}

inline const QString kProgramTitle = QStringLiteral("Firmware Update");
inline const QString kAboutTitle = QStringLiteral("About Firmware Update");
// FWU_VERSION is joined to the text by literal concatenation at compile time, so it must expand to
// a string literal.
inline const QString kAboutName = QStringLiteral("Firmware Update " FWU_VERSION);
inline const QString kVersionLine = QStringLiteral("firmware-update-gui " FWU_VERSION "\n");
inline const QString kCopyright = QStringLiteral("Copyright (C) 2026 its authors");

// Qt's file dialog filter syntax: ";;" separates the choices, and the first one is selected at the
// start.
inline const QString kHexFilter =
    QStringLiteral("Firmware Update File (*.hex);;All files (*)");
// The raw image filter, used by Open raw image, Save raw image and nothing else.
inline const QString kBinFilter =
    QStringLiteral("TQ415 Firmware Update File (*.bin);;All files (*)");

inline const QString kOpenFailed = QStringLiteral("The firmware file could not be opened.");
inline const QString kOpenRawFailed = QStringLiteral("The firmware image could not be opened.");
inline const QString kSaveFailed = QStringLiteral("The firmware image could not be saved.");
// Follows a load error, because a failed load leaves the fields on the previous image.
inline const QString kImageUnchanged = QStringLiteral("The firmware loaded before is unchanged.");
inline const QString kSaveAdvice =
    QStringLiteral("Choose another file or folder and save again.");

// How the download's messages tell the user to try again.
inline constexpr std::string_view kDownloadRetry = "click Download again";
inline const QString kDownloading = QStringLiteral("Downloading\u2026");
// Shown in the status bar when a close is refused during a download.
inline const QString kCloseRefused =
    QStringLiteral("A download is running: the window closes when it has ended.");

}  // namespace fwu::qt

// Offered when the station asks where its unit log goes, with the .csv suffix.
inline const QString kLogFilter = QStringLiteral("Unit log (*.csv);;All files (*)");
inline const QString kStationRefused =
    QStringLiteral("The production station was not started: every unit would fail.");
inline const QString kStationTitle = QStringLiteral("Firmware Update: Production Station");
inline const QString kStationRunning = QStringLiteral("Plug in the units; Stop ends the station.");
inline const QString kStationStopping = QStringLiteral(
    "Stopping: no new unit starts; the running ones stop between two reports and are logged.");
// %1 is filled in with the number of units being flashed, through QString::arg.
inline const QString kStationCloseQuestion = QStringLiteral(
    "%1 unit(s) are being flashed. Stop them (they keep a partial image, logged as "
    "interrupted) and close the window once they have stopped?");
