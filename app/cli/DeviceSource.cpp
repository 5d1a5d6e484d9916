#include "DeviceSource.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "Messages.h"
#include "Platform.h"
#include "SystemTransport.h"

namespace fwu::cli {

namespace {

void TraceToStderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

// Stands in for a backend the build does not have.
class DeviceSource::Empty : public HidTransport {
public:
    InterfaceLookup OpenInterface(int) override { return {}; }
    std::vector<InterfaceInfo> ListInterfaces() override { return {}; }
    void Trace(std::string_view) override {}
};

void DeviceSource::TellNoBackend() {
    PrintError(
        "this build has no HID backend ({}): it cannot reach real devices; use "
        "--simulate KIND to try a simulated one",
        SystemTransportName());
}

std::unique_ptr<DeviceSource> DeviceSource::Make(const SimulationOptions& simulation,
                                                 bool verbose) {
    std::unique_ptr<DeviceSource> source(new DeviceSource);
    const TraceSink sink = verbose ? TraceSink(TraceToStderr) : TraceSink();
    if (simulation.Active()) {
        source->bench = std::make_unique<SimulatedBench>(simulation);
        source->front = std::make_unique<OnlyPathTransport>(source->bench->Transport(), sink);
        return source;
    }
    source->system = MakeSystemTransport(sink);
    if (!source->system) {
        source->empty = std::make_unique<Empty>();
        source->front = std::make_unique<OnlyPathTransport>(*source->empty);
        return source;
    }
    source->front = std::make_unique<OnlyPathTransport>(*source->system);
    return source;
}

DeviceSource::~DeviceSource() = default;

std::optional<std::string> DeviceSource::Verify(const std::string& path,
                                                const Image& expected) const {
    if (!bench) return std::nullopt;
    return bench->Verify(path, expected);
}

std::vector<InterfaceInfo> DeviceSource::SupportedInterfaces() {
    return SupportedOnly(front->ListInterfaces());
}

std::vector<InterfaceInfo> SupportedOnly(std::vector<InterfaceInfo> present) {
    std::erase_if(present, [](const InterfaceInfo& info) { return !KindOfInterface(info); });
    return present;
}

bool AdviseUnopenable(const std::vector<InterfaceInfo>& supported) {
    std::set<std::string> advised;
    bool any = false;
    for (const InterfaceInfo& info : supported) {
        if (info.canOpen) continue;
        any = true;
        PrintError("{} cannot be opened: {}", DeviceDescription(info), info.openError);
        const std::string advice = OpenFailureAdvice(info.openError);
        if (advised.insert(advice).second) PrintAdvice(advice);
    }
    return any;
}

void ExplainNoDevice(const std::vector<InterfaceInfo>& supported) {
    if (supported.empty()) {
        PrintError(
            "no supported device is attached (`firmware-update list --all` shows every "
            "HID interface)");
    } else if (!AdviseUnopenable(supported)) {
        PrintError(
            "the supported devices present did not answer when opened; unplug them, plug "
            "them in again and retry");
    }
}

}  // namespace fwu::cli
