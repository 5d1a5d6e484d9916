// The simulated backend: any set of simulated HID interfaces, each with its IDs, output report
// length, an optional device model that checks what it receives, and faults on demand.
// For tests, demos and dry runs. Thread-safe: a test thread may inspect devices while a
// download runs on another.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceKinds.h"
#include "DeviceModel.h"
#include "HidTransport.h"

namespace fwu {

struct SimulatedInterface {
    std::string path;  // shown as the device path; made up from the index when empty
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t outputReportByteLength = 65;
    // Checks and reassembles what it receives; empty for interfaces that are not ours.
    std::optional<DeviceKind> model;

    // Faults. Write numbers count from 1 over the life of the interface.
    bool canOpen = true;
    std::string openError = "Access is denied";
    bool attributesReadable = true;
    bool capsReadable = true;
    int failWrite = 0;      // this write fails (0 = none)
    int vanishAfter = 0;    // after this many successful writes the device is gone: every
                            // later write fails ("device disconnected") and it is no longer
                            // enumerated (0 = never)
    int stallWrite = 0;     // this write never completes: it fails when its timeout ends
                            // ("write timed out after N ms")
    int shortWrite = 0;     // this write reports fewer bytes written than asked
                            // ("wrote 40 of 65 bytes")
    // The device takes one report per frame of this period (1 ms = one USB full-speed frame):
    // a successful write returns at the first frame boundary after both its call and the
    // previous write's completion. 0 = no pacing.
    std::chrono::microseconds pacing{0};
    // The interface's path cannot be sized / read; the enumeration ends at this interface.
    bool detailSizeFails = false;
    bool detailFails = false;
};

// A supported device of `kind`: the IDs of the first table row of that kind and its model.
SimulatedInterface SimulatedDeviceOf(DeviceKind kind, std::uint16_t reportLength = 65);

// What one simulated interface has seen.
struct SimulatedDeviceState {
    int writes = 0;          // write calls, failed ones included
    int opens = 0;
    bool open = false;       // a connection to it is open now
    bool vanished = false;
    std::vector<std::vector<std::uint8_t>> reports;  // every report written successfully
    std::optional<DeviceModel> model;
};

class SimulatedTransport : public HidTransport {
public:
    SimulatedTransport();
    ~SimulatedTransport() override;

    // Adds an interface at the end of the enumeration order; returns its index.
    int Add(SimulatedInterface setup);
    // A supported device of `kind` (IDs from the first table row of that kind).
    int AddDevice(DeviceKind kind, std::uint16_t reportLength = 65);
    int AddKeyboard();
    int AddMouse();

    // Makes the list of present interfaces impossible to build (as a failing SetupAPI call).
    void SetListFails(bool fails);
    // Keeps every report in SimulatedDeviceState::reports (on by default; off for benchmarks).
    void SetRecordReports(bool record);

    SimulatedDeviceState State(int index) const;  // a copy
    std::vector<std::string> Traces() const;
    void ClearTraces();

    InterfaceLookup OpenInterface(int memberIndex) override;
    std::vector<InterfaceInfo> ListInterfaces() override;
    void Trace(std::string_view text) override;

private:
    class Connection;
    struct Entry;

    Entry* PresentAt(int memberIndex);
    InterfaceLookup Open(Entry& entry);

    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<std::string> traces;
    bool listFails = false;
    bool recordReports = true;
};

}  // namespace fwu
