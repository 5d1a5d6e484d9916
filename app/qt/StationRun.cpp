/*
 * Drives one station through a fixed order: Prepare, then Start only if the check is startable,
 * then WaitUntilClosed. Prepare judges the file in the run's own downloader through the station
 * library. Triage and the record opening that follow can each revoke startable and set a problem
 * and status. Start builds a window and a session that share that downloader and record, and
 * teardown removes the session before the window.
 */
#include "StationRun.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include "HostName.h"
#include "SignatureMessages.h"
#include "StationFile.h"
#include "StationRecord.h"
#include "UnitTriage.h"

namespace fwu::qt {

namespace {

std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// When the library could not load the file, checksum and signature stay empty and only the problem
// is shown.
StationFileCheck Shown(const station::FileCheck& check, const QString& path) {
    StationFileCheck shown;
    shown.startable = check.Fit();
    shown.problem = QString::fromStdString(check.problem);
    shown.status = check.status;
    shown.file = QFileInfo(path).absoluteFilePath();
    if (check.Loaded()) {
        shown.checksum = QString::fromStdString(check.checksum);
        shown.signature = QString::fromStdString(SignatureSummary(check.signature));
    }
    return shown;
}

// Why the record cannot be kept, in the words of --station's options; empty when it can.
QString RecordProblem(const station::RecordOpening& opening, const QString& logPath) {
    // Each refusal is worded in --station's options; kNoClient and kOlderLog point to sending the
    // log later with record push.
    switch (opening.refusal) {
        case station::RecordRefusal::kNone: return {};
        case station::RecordRefusal::kNoClient:
            return QStringLiteral("--record: this build has no database client; send the log "
                                  "from a Linux machine with firmware-update record push --log "
                                  "%1 --record CONNINFO")
                .arg(logPath);
        case station::RecordRefusal::kNoLog: return QStringLiteral("--record requires --log");
        case station::RecordRefusal::kConnInfo:
            return QStringLiteral("--record: ") + QString::fromStdString(opening.problem);
        case station::RecordRefusal::kOlderLog:
            return QStringLiteral("--record: the log %1 was begun before the station and "
                                  "record_id columns, so its rows cannot be sent as they are "
                                  "logged. Start a new log (--log NEW.csv), and bring this one "
                                  "in with firmware-update record push --log %1 --record "
                                  "CONNINFO")
                .arg(logPath);
    }
    return {};
}

std::string StationNameOf(const StationRequest& request) {
    // Both OpenRecord and Start take the name from here, so the record and the station settings
    // get the same station name.
    return station::StationName(request.stationName.toStdString());
}

}  // namespace

StationRun::StationRun(StationServices services_, TrustPolicy policy_)
    : services(std::move(services_)), policy(std::move(policy_)), loaded(services.transport) {}

StationRun::~StationRun() {
    // The session joins the station's thread, which posts to the window.
    session.reset();
    // The record, declared before both, is destroyed after this body, so it outlives the session
    // that feeds it.
    window.reset();
}

const StationFileCheck& StationRun::Prepare(const StationRequest& request_) {
    // The request is kept because Start rereads its file, log, selector, count and triage flags.
    request = request_;
    station::FileInputs inputs;
    inputs.file = PathOf(request.file);
    inputs.policy = policy;
    const station::FileCheck prepared = station::PrepareFile(loaded, std::move(inputs));
    version = prepared.version;
    check = Shown(prepared, request.file);
    // Triage runs only on a startable file, and the record opens only after triage passes, so no
    // record is opened for a file that cannot start.
    if (check.startable && CheckTriage()) OpenRecord();
    return check;
}

bool StationRun::CheckTriage() {
    // Whether a log was given matters here: per the problems below, --once and --no-older need
    // one, and --no-older also needs the file's signed version.
    switch (station::CheckTriage({request.once, request.noOlder, check.checksum.toStdString(),
                                  version},
                                 !request.logPath.isEmpty())) {
        case station::TriageRefusal::kNone: return true;
        case station::TriageRefusal::kNoLog:
            check.problem = QStringLiteral("--once and --no-older require --log");
            check.status = ExitStatus::kUsage;
            break;
        case station::TriageRefusal::kNoVersion:
            check.problem = QStringLiteral("%1: --no-older compares versions, and this file has "
                                           "no version of a good signature; sign it with a "
                                           "version: word, or leave out --no-older")
                                .arg(check.file);
            check.status = ExitStatus::kRefused;
            break;
    }
    // Both refusals fall through to here, leaving the check unstartable with the problem and
    // status set above.
    check.startable = false;
    return false;
}

void StationRun::OpenRecord() {
    station::RecordOpening opening = station::OpenStationRecord(
        {request.conninfo.toStdString(), request.logPath.isEmpty() ? std::filesystem::path()
                                                                   : PathOf(request.logPath),
         StationNameOf(request)},
        loaded);
    // The record is taken before the refusal test, so whatever the library returned is owned by
    // the run either way.
    record = std::move(opening.record);
    if (opening.refusal == station::RecordRefusal::kNone) return;
    check.startable = false;
    check.problem = RecordProblem(opening, request.logPath);
    check.status = ExitStatus::kUsage;
}

void StationRun::Start() {
    station::StationSettings settings;
    settings.file = request.file.toStdString();
    settings.checksum = check.checksum.toStdString();
    settings.stationName = StationNameOf(request);
    settings.selector = request.selector;
    settings.count = request.count;
    settings.version = version;
    settings.once = request.once;
    settings.noOlder = request.noOlder;
    if (!request.logPath.isEmpty()) {
        settings.logPath = PathOf(request.logPath);
    }
    std::vector<std::string> ports;
    // Only a --port selector gives the window a tile up front; otherwise tiles appear as units
    // arrive.
    if (!request.selector.usbPort.empty()) ports.push_back(request.selector.usbPort);
    window = std::make_unique<StationWindow>(
        StationHeading{check.file, check.checksum, check.signature, request.logPath,
                       record != nullptr},
        services.prompts, ports);
    // The session gets a raw pointer to the record, which the run still owns and which is null
    // when none was opened.
    session = std::make_unique<StationSession>(*window, std::move(settings), loaded,
                                               services.transport, services.makeChanges(),
                                               services.checkReceived, record.get());
    // Connected before show and Start, so a window that closes before WaitUntilClosed is still
    // noticed.
    QObject::connect(window.get(), &StationWindow::closed, [this] { windowClosed = true; });
    window->show();
    session->Start();
}

ExitStatus StationRun::WaitUntilClosed() {
    // Without this flag, a close that had already happened would leave the local loop waiting for
    // a signal that never comes.
    if (!windowClosed) {
        QEventLoop loop;
        QObject::connect(window.get(), &StationWindow::closed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Finish stops and joins the station's thread if it still runs, then returns the status the
    // station reported.
    return session->Finish();
}

// Asked before Start; a run without a log shows the log as none.
QString StationConfirmText(const StationFileCheck& check, const QString& logPath) {
    return QStringLiteral(
               "Start the production station?\n\nFile: %1\nChecksum: %2\n"
               "Signature: %3\nLog: %4\n\nEvery supported unit plugged in is "
               "flashed once.")
        .arg(check.file, check.checksum, check.signature,
             logPath.isEmpty() ? QStringLiteral("none") : logPath);
}

}  // namespace fwu::qt
