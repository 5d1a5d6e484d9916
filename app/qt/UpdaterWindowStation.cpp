// The updater window's "Production Station…": the file and the log asked for, the file
// loaded and judged by the same steps as --station, its checksum and signature shown before
// anything starts, then the station in a window of its own.
#include <QLineEdit>
#include <QTimer>

#include "DeviceLine.h"
#include "Texts.h"
#include "UpdaterWindow.h"

namespace fwu::qt {

void UpdaterWindow::SetStationSources(std::function<std::unique_ptr<DeviceChanges>()> makeChanges,
                                      StationSession::CheckReceived checkReceived) {
    makeStationChanges = std::move(makeChanges);
    checkStationUnit = std::move(checkReceived);
}

void UpdaterWindow::OpenStation() {
    if (downloading || station) return;
    const auto file =
        prompts.OpenFileName(this, {QStringLiteral("Production Station: Firmware File"), kHexFilter,
                                    QStringLiteral("hex"), fileName->text()});
    if (!file) return;
    // No log chosen: the station keeps none, which the question below says.
    const QString log =
        prompts
            .SaveFileName(this, {QStringLiteral("Production Station: Unit Log"), kLogFilter,
                                 QStringLiteral("csv"), QString(), true})
            .value_or(QString());
    auto run = std::make_unique<StationRun>(
        StationServices{transport, prompts, makeStationChanges, checkStationUnit},
        downloader.GetTrustPolicy());
    const StationFileCheck& check = run->Prepare({*file, log, {}, 0});
    if (!check.startable) {
        prompts.Message(this, MessageKind::kError,
                        kStationRefused + QStringLiteral("\n\n") + check.problem);
        return;
    }
    if (!prompts.Ask(this, StationConfirmText(check, log))) return;
    station = std::move(run);
    watcher.SetPaused(true);  // the station lists the devices itself
    station->Start();
    // This window comes back when that one closes: its closing does not end the program.
    station->Window()->setAttribute(Qt::WA_QuitOnClose, false);
    connect(station->Window(), &StationWindow::closed, this, &UpdaterWindow::EndStation,
            Qt::QueuedConnection);
    hide();
}

void UpdaterWindow::EndStation() {
    if (!station || station->Window()->isVisible()) return;
    // A unit given up in a stalled write may still use the loaded file: that stays.
    if (station->Abandoned()) {
        static_cast<void>(station.release());
    } else {
        station.reset();
    }
    watcher.SetPaused(false);
    show();
}

}  // namespace fwu::qt
