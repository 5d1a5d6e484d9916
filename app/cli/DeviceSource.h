// Where list and flash find devices: the system's HID backend, or the simulated devices of
// --simulate; and what the tool says about the supported devices present.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "DeviceChanges.h"
#include "DeviceIdentity.h"
#include "FirmwareImage.h"
#include "HidTransport.h"
#include "SimulatedTransport.h"
#include "UnitRunner.h"

namespace fwu::cli {

class DeviceSource {
public:
    // The simulated devices when there are any, else the system's backend. With `verbose`
    // the device layer's traces go to stderr.
    static std::unique_ptr<DeviceSource> Make(const SimulationArguments& simulation,
                                              bool verbose);
    ~DeviceSource();
    DeviceSource(const DeviceSource&) = delete;
    DeviceSource& operator=(const DeviceSource&) = delete;

    HidTransport& Transport() { return *transport; }
    // False when this build has no HID backend and nothing is simulated: then no device is
    // ever present. TellNoBackend() says so to the user.
    bool CanReachDevices() const { return reachable; }
    static void TellNoBackend();

    // Simulated devices only: what is wrong with what the device received after a download
    // of `image` reported success; nothing for a real device, which cannot be read back.
    std::optional<std::string> CheckReceived(const DeviceIdentity& device,
                                             const Image& image) const;

    // What tells a watching command that the devices may have changed.
    std::unique_ptr<DeviceChanges> WatchChanges() const;

    // Every present interface that is one of ours, in enumeration order.
    std::vector<InterfaceInfo> SupportedInterfaces();

    // What the units of a station or of flash --all use here: this transport and
    // CheckReceived, Ctrl-C as the stop (InterruptStop), the system's clock, and workers
    // that the stop signals never reach.
    station::UnitServices UnitServices();

private:
    DeviceSource() = default;

    std::unique_ptr<SimulatedTransport> simulated;
    std::unique_ptr<HidTransport> system;
    HidTransport* transport = nullptr;
    bool reachable = false;
};

// Tells the user, on stderr, about every supported device that is present but cannot be
// opened, and what to do about it; false when there is none.
bool AdviseUnopenable(const std::vector<InterfaceInfo>& supported);

// Tells the user, on stderr, what to do about each supported device of `supported` that
// cannot be opened; or, when every one opens, that they did not answer. Nothing for none.
void ExplainNoDevice(const std::vector<InterfaceInfo>& supported);

}  // namespace fwu::cli
