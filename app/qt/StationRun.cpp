#include "StationRun.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include "SignatureMessages.h"
#include "StationFile.h"

namespace fwu::qt {

namespace {

std::filesystem::path PathOf(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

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

}  // namespace

StationRun::StationRun(StationServices services_, TrustPolicy policy_)
    : services(std::move(services_)), policy(std::move(policy_)), loaded(services.transport) {}

StationRun::~StationRun() {
    // The session joins the station's thread, which posts to the window.
    session.reset();
    window.reset();
}

const StationFileCheck& StationRun::Prepare(const StationRequest& request_) {
    request = request_;
    station::FileInputs inputs;
    inputs.file = PathOf(request.file);
    inputs.policy = policy;
    check = Shown(station::PrepareFile(loaded, std::move(inputs)), request.file);
    return check;
}

void StationRun::Start() {
    station::StationSettings settings;
    settings.file = request.file.toStdString();
    settings.checksum = check.checksum.toStdString();
    // The log's station column: this computer, as the command-line station names it.
    settings.stationName = QSysInfo::machineHostName().toStdString();
    settings.selector = request.selector;
    settings.count = request.count;
    if (!request.logPath.isEmpty()) {
        settings.logPath = PathOf(request.logPath);
    }
    std::vector<std::string> ports;
    if (!request.selector.usbPort.empty()) ports.push_back(request.selector.usbPort);
    window = std::make_unique<StationWindow>(
        StationHeading{check.file, check.checksum, check.signature, request.logPath},
        services.prompts, ports);
    session =
        std::make_unique<StationSession>(*window, std::move(settings), loaded, services.transport,
                                         services.makeChanges(), services.checkReceived);
    QObject::connect(window.get(), &StationWindow::closed, [this] { windowClosed = true; });
    window->show();
    session->Start();
}

ExitStatus StationRun::WaitUntilClosed() {
    if (!windowClosed) {
        QEventLoop loop;
        QObject::connect(window.get(), &StationWindow::closed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return session->Finish();
}

QString StationConfirmText(const StationFileCheck& check, const QString& logPath) {
    return QStringLiteral(
               "Start the production station?\n\nFile: %1\nChecksum: %2\n"
               "Signature: %3\nLog: %4\n\nEvery supported unit plugged in is "
               "flashed once.")
        .arg(check.file, check.checksum, check.signature,
             logPath.isEmpty() ? QStringLiteral("none") : logPath);
}

}  // namespace fwu::qt
