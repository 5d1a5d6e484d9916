// The program's icon, rendered at build time from res/FirmwareUpdate.svg (the drawing the
// Windows icon is made from) and built into the program.
#pragma once

#include <QIcon>

namespace fwu::qt {

QIcon ProgramIcon();

}  // namespace fwu::qt
