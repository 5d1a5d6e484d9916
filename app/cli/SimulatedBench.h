// The simulated devices of --simulate and the faults of --simulate-fault, for demos and tests.
//
// --simulate KIND        adds a supported device of that kind (KIND as in KindArgument.h),
//                        or "keyboard" / "mouse" (interfaces that are not ours); repeatable.
//                        Devices get the paths sim0, sim1, ... in the order given.
// --simulate-fault [N:]NAME[=VALUE], for device N (0-based) or, without N, every device:
//   write=K     write K fails              vanish=K   the device is gone after K reports
//   stall=K     write K never completes    short=K    write K writes fewer bytes than asked
//   noopen      the device cannot be opened
//   length=L    output report length L (default 65)
//   pace=MS     each report takes MS milliseconds (1 = one USB full-speed frame)
//   arrive=MS   the devices appear MS milliseconds after start (for --wait; no N)
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "FirmwareImage.h"
#include "SimulatedTransport.h"

namespace fwu::cli {

// Why an argument of --simulate / --simulate-fault is wrong; empty when it is right.
std::string SimulatedDeviceError(std::string_view text);
std::string SimulatedFaultError(std::string_view text);
// Checks what single arguments cannot: device numbers against the devices given.
std::string SimulationError(const SimulationOptions& options);

class SimulatedBench {
public:
    // The options must have passed the checks above.
    explicit SimulatedBench(const SimulationOptions& options);
    ~SimulatedBench();
    SimulatedBench(const SimulatedBench&) = delete;
    SimulatedBench& operator=(const SimulatedBench&) = delete;

    HidTransport& Transport();

    // After a download reported success to `path`: nothing when that simulated device has
    // the whole image without error, otherwise what is wrong with what it received.
    std::optional<std::string> Verify(const std::string& path, const Image& expected) const;

private:
    class Arrival;

    SimulatedTransport simulated;
    std::unique_ptr<Arrival> arrival;
    std::vector<std::string> paths;
};

}  // namespace fwu::cli
