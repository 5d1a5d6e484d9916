// The desktop program's command line:
//   firmware-update-gui [--simulate KIND]... [FILE]
// KIND as in the command-line tool (block64, chunk8, addressed32, addressed32b); each
// --simulate adds one simulated device, in the order given, and the program then uses only
// simulated devices. FILE is opened at start.
#pragma once

#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "DeviceKinds.h"

namespace fwu::qt {

struct GuiOptions {
    std::vector<DeviceKind> simulated;
    std::optional<QString> file;
};

struct GuiCommandLine {
    std::optional<GuiOptions> options;  // nothing when the program should end at once
    int exitCode = 0;                   // then: 0 after --help or --version, 2 on a usage error
    QString output;                     // what to print (stdout for 0, stderr for 2)
};

// `arguments` as QCoreApplication::arguments(), the program's name first.
GuiCommandLine ParseGuiCommandLine(const QStringList& arguments);

}  // namespace fwu::qt
