#include "SystemTransport.h"

#include <utility>

#include "LinuxHidTransport.h"

namespace fwu {

std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink sink) {
    return std::make_unique<LinuxHidTransport>("/sys", "/dev", std::move(sink));
}

std::string SystemTransportName() { return "Linux hidraw"; }

}  // namespace fwu
