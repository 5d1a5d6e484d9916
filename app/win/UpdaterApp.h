// CTQ415UpdaterApp: the program's start-up. One global object; the entry point calls
// InitInstance once, which runs the updater dialog until the user closes it.
#pragma once

#include "Win32.h"

namespace fwu {

class CTQ415UpdaterApp {
public:
    // Runs the dialog modally; FALSE, so the program ends when the dialog does.
    BOOL InitInstance();
};

}  // namespace fwu
