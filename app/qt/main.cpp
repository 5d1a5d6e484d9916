// firmware-update-gui: the updater window on the system's HID devices, or on simulated ones.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include "DeviceLine.h"
#include "FwuVersion.h"
#include "GuiCommandLine.h"
#include "ProgramIcon.h"
#include "Prompts.h"
#include "SimulatedTransport.h"
#include "SimulationArguments.h"
#include "StationRun.h"
#include "StationWindow.h"
#include "SystemTransport.h"
#include "SystemTrustedKeys.h"
#include "Texts.h"
#include "UpdaterWindow.h"

namespace {

void Print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

void NameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("firmware-update-gui"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FWU_VERSION));
}

// --help and --version answer without a display: the command line is read before the
// QApplication, which needs one, is made. Anything else is read again once it is made, since
// it strips Qt's own options (-platform, -display) first.
bool AnsweredWithoutDisplay(int argc, char** argv) {
    QCoreApplication core(argc, argv);
    NameApplication();
    const fwu::qt::GuiCommandLine command =
        fwu::qt::ParseGuiCommandLine(QCoreApplication::arguments());
    if (command.options || command.exitCode != 0) return false;
    Print(stdout, command.output);
    return true;
}

// Where a station hears of plugged units: the system's notifications, or polling for
// simulated devices.
std::function<std::unique_ptr<fwu::DeviceChanges>()> StationChanges(bool simulated) {
    return [simulated]() -> std::unique_ptr<fwu::DeviceChanges> {
        if (simulated) return std::make_unique<fwu::PollingDeviceChanges>();
        return fwu::MakeSystemDeviceChanges();
    };
}

// Simulated devices only: what is wrong with what a unit received.
fwu::qt::StationSession::CheckReceived UnitCheck(fwu::SimulatedTransport* simulated) {
    if (simulated == nullptr) return {};
    return [simulated](const fwu::DeviceIdentity& device, const fwu::Image& image) {
        return simulated->CheckReceived(device.path, image);
    };
}

// The production station's window instead of the updater window; ends when it is closed,
// with the station's exit status.
int RunStationWindow(const fwu::qt::StationOptions& station, fwu::HidTransport& transport,
                     fwu::SimulatedTransport* simulated, fwu::TrustPolicy policy) {
    fwu::qt::DialogPrompts prompts;
    fwu::qt::StationServices services{transport, prompts, StationChanges(simulated != nullptr),
                                      UnitCheck(simulated)};
    fwu::qt::StationRun run(std::move(services), std::move(policy));
    fwu::DeviceSelector selector;
    selector.serialNumber = station.serial.toStdString();
    selector.usbPort = station.port.toStdString();
    const fwu::qt::StationFileCheck& check =
        run.Prepare({station.file, station.logPath, selector, station.count, station.conninfo,
                     station.stationName, station.once, station.noOlder});
    if (!check.startable) {
        Print(stderr, QStringLiteral("firmware-update-gui: %1\n").arg(check.problem));
        return static_cast<int>(check.status);
    }
    run.Start();
    if (simulated != nullptr) {
        // For demos and scripts: the station's end on stdout as well.
        QObject::connect(run.Window(), &fwu::qt::StationWindow::stationEnded, [&run] {
            Print(stdout, QStringLiteral("firmware-update-gui: %1\n").arg(run.Window()->EndText()));
        });
    }
    // The station's end decides the exit status, as it does the command-line station's.
    const int status = static_cast<int>(run.WaitUntilClosed());
    // A unit given up in a stalled write may still use the transport: end now, as the
    // command-line tool does.
    if (run.Abandoned()) std::_Exit(status);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnsweredWithoutDisplay(argc, argv)) return 0;
    QApplication app(argc, argv);
    NameApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral(FWU_APP_ID));
    QApplication::setWindowIcon(fwu::qt::ProgramIcon());

    const fwu::qt::GuiCommandLine command = fwu::qt::ParseGuiCommandLine(QApplication::arguments());
    if (!command.options) {
        Print(command.exitCode == 0 ? stdout : stderr, command.output);
        return command.exitCode;
    }
    const fwu::qt::GuiOptions& options = *command.options;

    std::unique_ptr<fwu::HidTransport> transport;
    fwu::SimulatedTransport* simulatedDevices = nullptr;
    QString watchFolder;
    if (options.simulation.Active()) {
        auto simulated = std::make_unique<fwu::SimulatedTransport>();
        fwu::AddSimulatedDevices(*simulated, options.simulation);
        simulatedDevices = simulated.get();
        transport = std::move(simulated);
    } else {
        transport = fwu::MakeSystemTransport();
        watchFolder = QStringLiteral("/dev");
    }
    if (!transport) {
        Print(stderr, QStringLiteral("firmware-update-gui: this build has no HID backend\n"));
        return 1;
    }

    fwu::TrustSources sources = fwu::SystemTrustSources();
    for (const QString& key : options.trustedKeys) sources.keyFiles.push_back(key.toStdU16String());
    sources.require = options.requireSignature;
    fwu::TrustSetup setup = fwu::AssembleTrustPolicy(sources);
    for (const std::string& warning : setup.warnings) {
        Print(stderr, QStringLiteral("firmware-update-gui: warning: %1\n")
                          .arg(QString::fromStdString(fwu::TrustWarningText(warning))));
    }
    if (!setup.keyFileProblem.empty()) {
        Print(stderr, QStringLiteral("firmware-update-gui: --trusted-key %1\n")
                          .arg(QString::fromStdString(setup.keyFileProblem)));
        return static_cast<int>(setup.stopWith);
    }
    fwu::TrustPolicy policy = std::move(setup.policy);
    policy.keysFolder += " (or start the program with --trusted-key FILE)";
    if (options.station) {
        return RunStationWindow(*options.station, *transport, simulatedDevices, std::move(policy));
    }

    fwu::qt::DialogPrompts prompts;
    fwu::qt::DeviceWatcher watcher(*transport, watchFolder);
    fwu::qt::UpdaterWindow window(*transport, prompts, watcher);
    window.SetTrustPolicy(std::move(policy));
    window.SetStationSources(StationChanges(simulatedDevices != nullptr),
                             UnitCheck(simulatedDevices));
    if (options.simulation.Active()) {
        // For demos and scripts: each outcome on stdout as well.
        QObject::connect(&window, &fwu::qt::UpdaterWindow::downloadEnded,
                         [](bool, const QString& message) {
                             Print(stdout, QStringLiteral("firmware-update-gui: ") +
                                               message.section(QLatin1Char('\n'), 0, 0) +
                                               QLatin1Char('\n'));
                         });
    }
    window.show();
    if (options.file) {
        // Once the window is up, so that an error box has its owner on the screen.
        QTimer::singleShot(0, &window, [&window, file = *options.file] { window.OpenFile(file); });
    }
    return QApplication::exec();
}
