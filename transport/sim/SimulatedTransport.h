// The simulated backend: any set of simulated HID interfaces, each with its IDs, output report
// length, an optional device model that checks what it receives, and faults on demand.
// For tests, demos and dry runs. Thread-safe: a test thread may inspect devices while a
// download runs on another.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DeviceKinds.h"
#include "DeviceModel.h"
#include "FirmwareImage.h"
#include "HidTransport.h"

namespace fwu {

struct SimulatedInterface {
    std::string path;  // shown as the device path; made up from the index when empty
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t outputReportByteLength = 65;
    std::string serialNumber;
    std::string usbPort;
    std::string manufacturer;
    std::string product;
    // Checks and reassembles what it receives; empty for interfaces that are not ours.
    std::optional<DeviceKind> model;

    // Faults. Write numbers count from 1 over the life of the interface.
    bool canOpen = true;
    // Why it cannot be opened: the system's words, in whatever language, and their code.
    std::string openError = "Access is denied";
    SystemErrorCode openErrorCode = SystemErrorCode::kPermission;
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
    // The system cannot describe this interface: the listing ends before it, cut short.
    bool cutsListShort = false;
    // The interface is present only from this long after it was added (a device plugged in
    // late).
    std::chrono::milliseconds arriveAfter{0};
    // The interface is unplugged this long after it was added (0 = never): it leaves the
    // list and every later write fails.
    std::chrono::milliseconds leaveAfter{0};
    // The interface cannot be opened ("Permission denied") until this long after it was
    // added, as a new node before udev has set its permissions.
    std::chrono::milliseconds lockedFor{0};
    // Events instead of times, for tests that must not depend on the machine's speed:
    // the interface is present only once interface `afterDone` (an index) is done, that is
    // has received a whole download or has been unplugged (-1 = no such condition); and it
    // is unplugged once it has been in `listings` listings (0 = never).
    int afterDone = -1;
    int listings = 0;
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
    // Called before every write with its 1-based number over all interfaces, outside the
    // transport's lock (a test may stop a download there, or read the progress).
    void SetBeforeWrite(std::function<void(int writeNumber)> hook);
    // Unplugs the interface: it leaves the list, and writes to it fail from now on.
    void Unplug(int index);

    // After a download to `path` that reported success: nothing when that simulated device
    // has received the whole of `expected` without a protocol error, otherwise what is wrong.
    // Nothing for a path that is not simulated or an interface without a device model.
    std::optional<std::string> CheckReceived(const std::string& path,
                                             const Image& expected) const;

    // Traces also go to `sink` (they are always kept for Traces()).
    void SetTraceSink(TraceSink sink);

    SimulatedDeviceState State(int index) const;  // a copy
    std::vector<std::string> Traces() const;
    void ClearTraces();

    InterfaceList ListInterfaces() override;
    OpenResult Open(const std::string& path) override;
    void Trace(std::string_view text) override;

private:
    class Connection;
    struct Entry;

    bool Present(const Entry& entry) const;
    bool Done(std::size_t index) const;
    static bool Left(const Entry& entry);
    static bool Locked(const Entry& entry);
    // Why an entry that cannot be opened now is refused.
    static SystemError Refusal(const Entry& entry);
    InterfaceInfo Describe(const Entry& entry) const;
    OpenResult OpenEntry(Entry& entry);
    void RunBeforeWrite();

    mutable std::mutex mutex;
    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<std::string> traces;
    bool listFails = false;
    bool recordReports = true;
    std::function<void(int)> beforeWrite;
    TraceSink traceSink;
    std::atomic<int> writeNumber{0};
};

}  // namespace fwu
