// Where list and flash find devices: the system's HID backend, or the simulated devices of
// --simulate. Either way the devices are seen through an OnlyPathTransport, so that a
// command can narrow the choice to one interface (--device, --all).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "FirmwareImage.h"
#include "ForwardingTransport.h"
#include "SimulatedBench.h"

namespace fwu::cli {

class DeviceSource {
public:
    // The simulated devices when there are any, else the system's backend. With `verbose`
    // the device layer's traces go to stderr.
    static std::unique_ptr<DeviceSource> Make(const SimulationOptions& simulation, bool verbose);
    ~DeviceSource();
    DeviceSource(const DeviceSource&) = delete;
    DeviceSource& operator=(const DeviceSource&) = delete;

    OnlyPathTransport& Transport() { return *front; }
    bool Simulated() const { return bench != nullptr; }
    // False when this build has no HID backend and nothing is simulated: then no device is
    // ever present. TellNoBackend() says so to the user.
    bool CanReachDevices() const { return bench != nullptr || system != nullptr; }
    static void TellNoBackend();

    // Simulated devices only: what is wrong with the image `path` received (see
    // SimulatedBench::Verify); nothing for a real device.
    std::optional<std::string> Verify(const std::string& path, const Image& expected) const;

    // Every present interface that is one of ours, in enumeration order.
    std::vector<InterfaceInfo> SupportedInterfaces();

private:
    DeviceSource() = default;

    class Empty;

    std::unique_ptr<HidTransport> system;
    std::unique_ptr<HidTransport> empty;
    std::unique_ptr<SimulatedBench> bench;
    std::unique_ptr<OnlyPathTransport> front;
};

// The interfaces of `present` that are one of ours, in their order.
std::vector<InterfaceInfo> SupportedOnly(std::vector<InterfaceInfo> present);

// Tells the user, on stderr, about every supported device that is present but cannot be
// opened, and what to do about it; false when there is none.
bool AdviseUnopenable(const std::vector<InterfaceInfo>& supported);

// Tells the user, on stderr, about every supported device that is present but cannot be
// opened, and what to do about it; or, when there is none, that no device is attached.
void ExplainNoDevice(const std::vector<InterfaceInfo>& supported);

}  // namespace fwu::cli
