#include "SystemTransport.h"

#include "WindowsHidTransport.h"

namespace fwu {

std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink sink) {
    return std::make_unique<win::WindowsHidTransport>(std::move(sink));
}

std::string SystemTransportName() { return "Windows HID"; }

}  // namespace fwu
