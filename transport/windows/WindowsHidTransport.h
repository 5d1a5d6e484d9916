// The Windows HID backend: SetupAPI enumeration of the HID interface class, CreateFileA on
// the device path, HID attributes, capabilities and strings, overlapped writes with a time
// limit. Keeps no state between calls: several threads may list and open at once.
#pragma once

#include <string>
#include <string_view>

#include "HidTransport.h"

namespace fwu::win {

class WindowsHidTransport : public HidTransport {
public:
    // Traces always go to the debugger output, and also to `sink` when one is given.
    explicit WindowsHidTransport(TraceSink traceSink = {});

    // Opens each interface once to tell whether it can be opened, and closes it again; the
    // IDs and strings of an interface that cannot be opened for writing are read through a
    // handle without access rights.
    InterfaceList ListInterfaces() override;
    OpenResult Open(const std::string& path) override;
    void Trace(std::string_view text) override;

private:
    TraceSink sink;
};

}  // namespace fwu::win
