/*
 * Chooses where list and flash find devices. When --simulate is active, a SimulatedTransport is
 * filled with the requested devices. Otherwise the system HID backend is used, and when the build
 * has none, a NoTransport that never lists anything takes its place. `transport` always points
 * into one of the two owned members, and `reachable` records whether any device can ever appear.
 * WatchChanges, CheckReceived and UnitServices read these members.
 */
#include "DeviceSource.h"

#include <cstdio>
#include <set>

#include "InterruptStop.h"
#include "Messages.h"
#include "Platform.h"
#include "SystemTransport.h"

namespace fwu::cli {

namespace {

// Flushed on every trace so that trace lines appear on stderr at once, interleaved with the tool's
// other messages.
void TraceToStderr(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Stands in for a backend the build does not have: nothing is ever present.
class NoTransport : public HidTransport {
public:
    InterfaceList ListInterfaces() override { return {}; }
    OpenResult Open(const std::string&) override { return {nullptr, "this build has no HID backend"}; }
    void Trace(std::string_view) override {}
};

}  // namespace

void DeviceSource::TellNoBackend() {
    PrintError(
        "this build has no HID backend ({}): it cannot reach real devices; use "
        "--simulate KIND to try a simulated one",
        SystemTransportName());
}

std::unique_ptr<DeviceSource> DeviceSource::Make(const SimulationArguments& simulation,
                                                 bool verbose) {
    std::unique_ptr<DeviceSource> source(new DeviceSource);
    // A default-constructed TraceSink is used when not verbose.
    const TraceSink sink = verbose ? TraceSink(TraceToStderr) : TraceSink();
    if (simulation.Active()) {
        source->simulated = std::make_unique<SimulatedTransport>();
        source->simulated->SetTraceSink(sink);
        AddSimulatedDevices(*source->simulated, simulation);
        // A raw pointer into the owned unique_ptr, so it stays valid for as long as this
        // DeviceSource lives.
        source->transport = source->simulated.get();
        source->reachable = true;
        return source;
    }
    source->system = MakeSystemTransport(sink);
    // False only when MakeSystemTransport returned null; the NoTransport substitute keeps
    // Transport() dereferenceable anyway.
    source->reachable = source->system != nullptr;
    if (!source->system) source->system = std::make_unique<NoTransport>();
    source->transport = source->system.get();
    return source;
}

DeviceSource::~DeviceSource() = default;

std::optional<std::string> DeviceSource::CheckReceived(const DeviceIdentity& device,
                                                       const Image& image) const {
    if (!simulated) return std::nullopt;
    return simulated->CheckReceived(device.path, image);
}

std::unique_ptr<DeviceChanges> DeviceSource::WatchChanges() const {
    // Simulated devices, and the no-backend case, are watched by polling; only a reachable system
    // backend gets the system's change notifications.
    if (simulated || !reachable) return std::make_unique<PollingDeviceChanges>();
    return MakeSystemDeviceChanges();
}

std::vector<InterfaceInfo> DeviceSource::SupportedInterfaces() {
    return SupportedOnly(transport->ListInterfaces().interfaces);
}

station::UnitServices DeviceSource::UnitServices() {
    return {*transport, InterruptStop(), station::SystemClock(),
            [this](const DeviceIdentity& device, const Image& image) {
                return CheckReceived(device, image);
            },
            StartWorkerThread};
}

bool AdviseUnopenable(const std::vector<InterfaceInfo>& supported) {
    // Each device's error is printed, but each distinct piece of advice only once: two devices
    // failing the same way give two error lines and one advice line.
    std::set<std::string> advised;
    bool any = false;
    for (const InterfaceInfo& info : supported) {
        if (info.canOpen) continue;
        any = true;
        PrintError("{} cannot be opened: {}", DeviceDescription(info), info.openError);
        const std::string advice = OpenFailureAdvice(AdviceFor(info.openErrorCode));
        if (advised.insert(advice).second) PrintAdvice(advice);
    }
    return any;
}

void ExplainNoDevice(const std::vector<InterfaceInfo>& supported) {
    // An empty list prints nothing. When some device cannot be opened, AdviseUnopenable has
    // already said why; the message below is printed only when every device could be opened.
    if (!supported.empty() && !AdviseUnopenable(supported)) {
        PrintError(
            "the supported devices present did not answer when opened; unplug them, plug "
            "them in again and retry");
    }
}

}  // namespace fwu::cli
