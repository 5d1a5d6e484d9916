#include "StationRun.h"

#include <QFile>
#include <QSysInfo>

namespace fwu::qt {

StationRun::StationRun(StationServices services_, TrustPolicy policy)
    : services(std::move(services_)), loaded(services.transport) {
    loaded.SetTrustPolicy(std::move(policy));
}

StationRun::~StationRun() {
    // The session joins the station's thread, which posts to the window.
    session.reset();
    window.reset();
}

const StationFileCheck& StationRun::Prepare(const StationRequest& request_) {
    request = request_;
    check = LoadStationFile(loaded, request.file);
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
        settings.logPath = std::filesystem::path(QFile::encodeName(request.logPath).toStdString());
    }
    std::vector<std::string> ports;
    if (!request.selector.usbPort.empty()) ports.push_back(request.selector.usbPort);
    window = std::make_unique<StationWindow>(
        StationHeading{check.file, check.checksum, check.signature, request.logPath},
        services.prompts, ports);
    session =
        std::make_unique<StationSession>(*window, std::move(settings), loaded, services.transport,
                                         services.makeChanges(), services.checkReceived);
    window->show();
    session->Start();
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
