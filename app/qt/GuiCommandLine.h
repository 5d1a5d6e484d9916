// The desktop program's command line:
//   firmware-update-gui [--simulate KIND]... [--simulate-fault FAULT]...
//                       [--trusted-key FILE]... [--require-signature] [FILE]
// The --simulate words are the command-line tool's (SimulationArguments.h): each --simulate
// adds one simulated device, in the order given, and the program then uses only simulated
// devices. FILE is opened at start.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "SimulationArguments.h"

namespace fwu::qt {

struct GuiOptions {
    SimulationArguments simulation;
    std::optional<QString> file;
    QStringList trustedKeys;  // beside those of the system's trusted-keys folder
    bool requireSignature = false;
};

struct GuiCommandLine {
    std::optional<GuiOptions> options;  // nothing when the program should end at once
    int exitCode = 0;                   // then: 0 after --help or --version, 2 on a usage error
    QString output;                     // what to print (stdout for 0, stderr for 2)
};

// `arguments` as QCoreApplication::arguments(), the program's name first.
GuiCommandLine ParseGuiCommandLine(const QStringList& arguments);

}  // namespace fwu::qt
