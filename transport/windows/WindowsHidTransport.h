// The Windows HID backend: SetupAPI enumeration of the HID interface class, CreateFileA on
// the device path, HID attributes and capabilities, overlapped writes with a time limit.
// Used by one thread at a time, like every transport.
#pragma once

#include <functional>
#include <string_view>

#include "HidTransport.h"

namespace fwu::win {

class WindowsHidTransport : public HidTransport {
public:
    using Sink = std::function<void(std::string_view)>;

    // Traces always go to the debugger output, and also to `sink` when one is given.
    explicit WindowsHidTransport(Sink traceSink = {});

    InterfaceLookup OpenInterface(int memberIndex) override;
    std::vector<InterfaceInfo> ListInterfaces() override;
    void Trace(std::string_view text) override;

private:
    Sink sink;
};

}  // namespace fwu::win
