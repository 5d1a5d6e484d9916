// The updater window: the user opens a firmware file (Intel HEX, or a raw image), sees its
// checksum and which device Download would use, and downloads the image to that device
// while a bar shows the progress.
//
// The download runs on a worker thread through the shared download flow; the worker reaches
// the window only through queued calls (WindowDownloadView). One download at a time: Download
// and the file commands do nothing while one runs, whatever state the controls appear in,
// and the window refuses to close until it has ended. The destructor waits for the worker.
#pragma once

#include <filesystem>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "Downloader.h"
#include "Prompts.h"
#include "StationRun.h"

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace fwu {
struct DownloadOutcome;
}

namespace fwu::qt {

class DeviceWatcher;

class UpdaterWindow : public QMainWindow {
    Q_OBJECT
public:
    // All three must outlive the window; the watcher lists `transport` too.
    UpdaterWindow(HidTransport& transport, Prompts& prompts, DeviceWatcher& watcher,
                  QWidget* parent = nullptr);
    ~UpdaterWindow() override;

    bool IsDownloading() const { return downloading; }
    // Which signatures the next loads trust (see TrustPolicy.h); before the first file.
    void SetTrustPolicy(TrustPolicy policy) { downloader.SetTrustPolicy(std::move(policy)); }
    const CDownloader& Downloader() const { return downloader; }
    // What "Production Station…" gives its station besides the transport: the source of
    // device changes and, for simulated devices, the check of what a unit received.
    void SetStationSources(std::function<std::unique_ptr<DeviceChanges>()> makeChanges,
                           StationSession::CheckReceived checkReceived);
    // The station "Production Station…" started, while its window is open.
    StationRun* Station() const { return station.get(); }

    // Opens a file given on the command line or dropped on the window: a raw image when its
    // name ends in .bin, an Intel HEX file otherwise. False (after an error box) when it
    // cannot be read; the fields then still describe the image loaded before.
    bool OpenFile(const QString& path);

public slots:
    void OpenHexFile();
    void OpenRawFile();
    void SaveRawFile();
    void StartDownload();
    void ShowAbout();
    // Asks for the firmware file and the log, shows the file's checksum and signature, and
    // on Yes starts the station in its own window; this window hides until that one closes.
    void OpenStation();

signals:
    // After each download attempt, once its message has been answered. `message` is the text
    // the user was shown.
    void downloadEnded(bool sent, const QString& message);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class WindowDownloadView;

    void BuildControls();
    void BuildMenus();
    bool Load(const QString& path, bool raw);
    void ShowLoadedFile(const QString& path);
    void ShowFileError(const QString& what, const QString& advice);

    // The download's events, run on this thread in the order the worker sent them.
    void ShowDownloadStarted();
    void FinishDownload(const DownloadOutcome& outcome, bool started);
    void DisableControls();
    void RestoreControls();
    void RunWorker();
    void EndStation();

    CDownloader downloader;
    Prompts& prompts;
    DeviceWatcher& watcher;

    QLineEdit* fileName = nullptr;
    QLabel* checksum = nullptr;
    QLabel* signature = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* deviceLine = nullptr;
    QPushButton* openButton = nullptr;
    QPushButton* downloadButton = nullptr;
    QAction* openHexAction = nullptr;
    QAction* openRawAction = nullptr;
    QAction* saveRawAction = nullptr;
    QAction* quitAction = nullptr;
    QAction* aboutAction = nullptr;
    QAction* stationAction = nullptr;

    QTimer progressTimer;
    // What DisableControls disabled and whether each was enabled before.
    std::vector<std::pair<QPointer<QWidget>, bool>> widgetStates;
    std::vector<std::pair<QPointer<QAction>, bool>> actionStates;
    QPointer<QWidget> focusBeforeDownload;
    bool downloading = false;
    std::thread worker;

    HidTransport& transport;
    std::function<std::unique_ptr<DeviceChanges>()> makeStationChanges;
    StationSession::CheckReceived checkStationUnit;
    std::unique_ptr<StationRun> station;
};

}  // namespace fwu::qt
