// Simulated devices described by command-line words, as firmware-update and the desktop
// program take them, for demos, tests and trying things out.
//
// --simulate KIND        adds a supported device of that kind (a kind name or VID:PID of the
//                        device kind table), or "keyboard" / "mouse" (interfaces that are not
//                        ours); repeatable. Devices get the paths sim0, sim1, ..., the serial
//                        numbers SIM0, SIM1, ... and the USB ports 1-1, 1-2, ... in the order
//                        given.
// --simulate-fault [N:]NAME[=VALUE], for device N (0-based) or, without N, every device:
//   write=K     write K fails              vanish=K   the device is gone after K reports
//   stall=K     write K never completes    short=K    write K writes fewer bytes than asked
//   noopen[=TEXT]  the device cannot be opened: the system refuses this user, in its words
//               TEXT (default: strerror(EACCES)), so that a system in another language can be
//               shown
//   busy[=TEXT]  the device cannot be opened: another program holds it (default text:
//               strerror(EBUSY))
//   nocaps      the device's capabilities (its report length) cannot be read
//   length=L    output report length L (default 65)
//   pace=MS     each report takes MS milliseconds (1 = one USB full-speed frame)
//   arrive=MS   the device appears MS milliseconds after start (a device plugged in late)
//   leave=MS    the device is unplugged MS milliseconds after start
//   locked=MS   the device cannot be opened for its first MS milliseconds (permissions not
//               yet set)
//   after=N     the device appears once device N is done: has received a whole download,
//               or has been unplugged
//   listings=K  the device is unplugged once it has been in K listings
//   cutlist     the system cannot describe the device: a listing ends before it
//   serial=S    the serial number string      port=P   the USB port path
//   path=P      the device's path instead of simN (two devices with one path: a unit that is
//               unplugged and plugged in again under the same node)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "SimulatedTransport.h"

namespace fwu {

struct SimulationArguments {
    std::vector<std::string> devices;  // of --simulate, in order
    std::vector<std::string> faults;   // of --simulate-fault, in order
    bool Active() const { return !devices.empty(); }
};

// Why one word of --simulate / --simulate-fault is wrong; empty when it is right.
std::string SimulatedDeviceError(std::string_view text);
std::string SimulatedFaultError(std::string_view text);
// What single words cannot tell: device numbers checked against the devices given.
std::string SimulationError(const SimulationArguments& arguments);

// Adds the devices, with their faults, to `transport`. The arguments must have passed the
// checks above. Reports are not recorded (a demo may flash for a long time); the device
// models still check each one.
void AddSimulatedDevices(SimulatedTransport& transport, const SimulationArguments& arguments);

}  // namespace fwu
