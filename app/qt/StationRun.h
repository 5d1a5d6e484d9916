// One production station in the desktop program, from its file to its end: the file loaded
// and judged once (LoadStationFile), then the station's window and the session that runs it.
// Used for --station and for the updater window's "Production Station…" item alike.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "DeviceChanges.h"
#include "DeviceIdentity.h"
#include "Downloader.h"
#include "StationFile.h"
#include "StationSession.h"
#include "StationWindow.h"

namespace fwu::qt {

struct StationRequest {
    QString file;
    QString logPath;  // empty: no log
    DeviceSelector selector;
    int count = 0;  // 0: no end
};

struct StationServices {
    HidTransport& transport;
    Prompts& prompts;
    // A fresh source of device changes for the station (the system's, or polling).
    std::function<std::unique_ptr<DeviceChanges>()> makeChanges;
    StationSession::CheckReceived checkReceived;  // simulated devices only
};

class StationRun {
public:
    // `services`' references must outlive the run.
    StationRun(StationServices services, TrustPolicy policy);
    ~StationRun();

    // Loads and judges the file: the station may start only when the result is startable.
    const StationFileCheck& Prepare(const StationRequest& request);
    // After a startable Prepare: shows the window and starts the station.
    void Start();

    StationWindow* Window() const { return window.get(); }
    StationSession* Session() const { return session.get(); }
    bool Abandoned() const { return session && session->Abandoned(); }

private:
    StationServices services;
    CDownloader loaded;
    StationRequest request;
    StationFileCheck check;
    std::unique_ptr<StationWindow> window;
    std::unique_ptr<StationSession> session;
};

// What the prompt before a station asks: the file, its checksum and signature, the log.
QString StationConfirmText(const StationFileCheck& check, const QString& logPath);

}  // namespace fwu::qt
