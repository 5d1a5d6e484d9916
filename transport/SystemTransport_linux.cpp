#include "SystemTransport.h"

namespace fwu {

std::unique_ptr<HidTransport> MakeSystemTransport(TraceSink) { return nullptr; }

std::string SystemTransportName() { return "Linux hidraw"; }

}  // namespace fwu
