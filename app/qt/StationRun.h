// One production station in the desktop program, from its file to its end: the file loaded
// and judged once by the station library (station::PrepareFile), then the station's window
// and the session that runs it. Used for --station and for the updater window's "Production
// Station…" item alike.
#pragma once

#include <functional>
#include <memory>

#include <QString>

#include "DeviceChanges.h"
#include "DeviceIdentity.h"
#include "Downloader.h"
#include "Outcomes.h"
#include "RecordSink.h"
#include "StationSession.h"
#include "StationWindow.h"

namespace fwu::qt {

struct StationRequest {
    QString file;
    QString logPath;  // empty: no log
    DeviceSelector selector;
    int count = 0;  // 0: no end
    QString conninfo = {};     // the line's database; empty: no record
    QString stationName = {};  // empty: this computer's name
    bool once = false;         // the station's triage (UnitTriage.h)
    bool noOlder = false;
};

// The file as the station library judged it, as the window shows it.
struct StationFileCheck {
    bool startable = false;
    QString problem;  // why not: names the file (or the log, or CONNINFO) and what to do
    ExitStatus status = ExitStatus::kFileError;  // why not, for --station's exit status
    QString file;                                // the absolute path
    QString checksum;
    QString signature;  // SignatureSummary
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

    // Loads and judges the file, and opens the record when one is asked for (its worker
    // starts sending the log's earlier rows): the station may start only when the result is
    // startable.
    const StationFileCheck& Prepare(const StationRequest& request);
    // After a startable Prepare: shows the window and starts the station.
    void Start();
    // After Start: serves the window until it has closed (once the station has ended), and
    // returns the station's exit status as its Summary says it, the command-line station's
    // for the same end.
    ExitStatus WaitUntilClosed();

    StationWindow* Window() const { return window.get(); }
    StationSession* Session() const { return session.get(); }
    bool Abandoned() const { return session && session->Abandoned(); }

private:
    void OpenRecord();
    bool CheckTriage();

    StationServices services;
    const TrustPolicy policy;
    CDownloader loaded;
    StationRequest request;
    StationFileCheck check;
    std::string version;  // of the file's good signature
    std::unique_ptr<station::RecordSink> record;  // outlives the session, which feeds it
    std::unique_ptr<StationWindow> window;
    std::unique_ptr<StationSession> session;
    bool windowClosed = false;
};

// What the prompt before a station asks: the file, its checksum and signature, the log.
QString StationConfirmText(const StationFileCheck& check, const QString& logPath);

}  // namespace fwu::qt
