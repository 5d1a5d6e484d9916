// The desktop program's command line:
//   firmware-update-gui [--simulate KIND]... [--simulate-fault FAULT]...
//                       [--trusted-key FILE]... [--require-signature] [FILE]
//   firmware-update-gui --station FILE [--log PATH [--record CONNINFO] [--once] [--no-older]]
//                       [--station-name NAME]
//                       [--serial S] [--port P] [--count N] [--simulate KIND]...
//                       [--simulate-fault FAULT]... [--trusted-key FILE]... [--require-signature]
// The --simulate words are the command-line tool's (SimulationArguments.h): each --simulate
// adds one simulated device, in the order given, and the program then uses only simulated
// devices. FILE is opened at start. --station opens the production station's window on FILE
// instead, with the options of the command-line tool's flash --watch; its --station NAME is
// --station-name here, since --station takes the FILE.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "SimulationArguments.h"

namespace fwu::qt {

struct StationOptions {
    QString file;
    QString logPath;  // empty: no log
    QString serial;
    QString port;
    int count = 0;  // 0: no end
    QString conninfo;     // --record; empty: none
    QString stationName;  // empty: this computer's name
    bool once = false;
    bool noOlder = false;
};

struct GuiOptions {
    SimulationArguments simulation;
    std::optional<QString> file;
    QStringList trustedKeys;  // beside those of the system's trusted-keys folder
    bool requireSignature = false;
    std::optional<StationOptions> station;
};

struct GuiCommandLine {
    std::optional<GuiOptions> options;  // nothing when the program should end at once
    int exitCode = 0;                   // then: 0 after --help or --version, 2 on a usage error
    QString output;                     // what to print (stdout for 0, stderr for 2)
};

// `arguments` as QCoreApplication::arguments(), the program's name first.
GuiCommandLine ParseGuiCommandLine(const QStringList& arguments);

}  // namespace fwu::qt
