/*
 * Simulates a HID transport for tests. Each added interface is an Entry: its setup decides when
 * the interface appears, can be opened and leaves, and which write fails, and its state records
 * writes and opens. For a supported kind, the state also holds a DeviceModel that checks what the
 * device receives. ListInterfaces and Open apply the same presence rules. Open hands out a
 * Connection that holds a reference to its Entry. Each Write runs the before-write hook, then
 * fault injection and delivery under the single mutex, then any pacing sleep outside it.
 */
#include "SimulatedTransport.h"

#include <algorithm>
#include <cstdio>
#include <condition_variable>
#include <optional>
#include <thread>
#include <utility>

namespace fwu {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes a short write claims to have written: clearly fewer than asked.
std::size_t ShortCount(std::size_t length) { return length * 5 / 8; }

}  // namespace

// openConnections keeps the device open until its last connection closes. goodWrites counts
// delivered reports for vanishAfter, timesListed counts listings for the `listings` limit, and
// addedAt is where arriveAfter, lockedFor and leaveAfter are measured from.
struct SimulatedTransport::Entry {
    SimulatedInterface setup;
    SimulatedDeviceState state;
    int openConnections = 0;
    int goodWrites = 0;
    // Pacing: the device's frame clock, started by its first paced write, and the frame
    // boundary at which the last paced write completed.
    std::optional<Clock::time_point> frameOrigin;
    Clock::time_point lastCompletion;
    std::condition_variable stallWake;  // a stalled write waits on it for its timeout
    Clock::time_point addedAt = Clock::now();
    int timesListed = 0;
};

class SimulatedTransport::Connection : public HidConnection {
public:
    Connection(SimulatedTransport& transport_, Entry& entry_)
        : transport(transport_), entry(entry_) {}

    // With several connections open, state.open turns false only when the last one closes.
    ~Connection() override {
        std::lock_guard lock(transport.mutex);
        entry.state.open = --entry.openConnections > 0;
    }

    bool GetAttributes(HidAttributes& out) override {
        std::lock_guard lock(transport.mutex);
        if (!entry.setup.attributesReadable || entry.state.vanished) return false;
        out = {entry.setup.vendorId, entry.setup.productId, 0x0100};
        return true;
    }

    bool GetCaps(HidCaps& out) override {
        std::lock_guard lock(transport.mutex);
        if (!entry.setup.capsReadable || entry.state.vanished) return false;
        out.outputReportByteLength = entry.setup.outputReportByteLength;
        return true;
    }

    WriteResult Write(std::span<const std::uint8_t> report,
                      std::chrono::milliseconds timeout) override {
        // The hook runs before the mutex is taken, so it may call back into the transport, for
        // instance to unplug this device before the write is judged.
        transport.RunBeforeWrite();
        const Clock::time_point start = Clock::now();
        Clock::time_point completion;
        WriteResult result = WriteLocked(report, timeout, start, completion);
        // The sleep follows WriteLocked's release of the mutex, so a paced write holds up no other
        // call; `completion` is set and used only when pacing is on.
        if (result.ok && entry.setup.pacing.count() > 0) std::this_thread::sleep_until(completion);
        return result;
    }

private:
    // Called with the mutex held. The device takes one report per frame: a write completes at
    // the first frame boundary after both its call and the previous write's completion. Host
    // time spent within a frame (waking up late included) costs nothing, as on a real bus;
    // a host that misses a frame loses it.
    Clock::time_point FrameCompletion(Clock::time_point start) {
        // With 1 ms frames, a first write at 0.3 ms sets the origin there and completes at 1.3,
        // and one at 1.5 completes at 2.3. One at 3.9 would be free at 3.3 but completes at the
        // next boundary after its call, 4.3, so a frame is lost. The integer division rounds the
        // start down to its frame.
        const Clock::duration frame = entry.setup.pacing;
        if (!entry.frameOrigin) entry.frameOrigin = entry.lastCompletion = start;
        const Clock::time_point origin = *entry.frameOrigin;
        const Clock::time_point nextFree = entry.lastCompletion + frame;
        const Clock::time_point nextAfterStart = origin + ((start - origin) / frame + 1) * frame;
        entry.lastCompletion = std::max(nextFree, nextAfterStart);
        return entry.lastCompletion;
    }

    WriteResult WriteLocked(std::span<const std::uint8_t> report,
                            std::chrono::milliseconds timeout, Clock::time_point start,
                            Clock::time_point& completion) {
        std::unique_lock lock(transport.mutex);
        const SimulatedInterface& setup = entry.setup;
        SimulatedDeviceState& state = entry.state;
        // Every call is numbered from 1, failed ones included, so stallWrite, failWrite and
        // shortWrite each name the Nth call.
        const int number = ++state.writes;
        // Disconnection is checked first, so a gone device gives kGone even on a write marked to
        // stall or fail.
        if (state.vanished || Left(entry)) {
            return WriteResult::Failed(SystemErrorCode::kGone, "device disconnected");
        }
        if (number == setup.stallWrite) {
            // The predicate never holds, so the wait lasts the whole timeout with the mutex
            // released; nothing is delivered.
            entry.stallWake.wait_for(lock, timeout, [] { return false; });
            return WriteResult::Failed(SystemErrorCode::kTimeout,
                                       "write timed out after " +
                                           std::to_string(timeout.count()) + " ms");
        }
        if (number == setup.failWrite) {
            return WriteResult::Failed(SystemErrorCode::kOther, "I/O error (simulated)");
        }
        // Nothing is delivered here either; for 64 bytes the message reads "wrote 40 of 64 bytes".
        if (number == setup.shortWrite) {
            return WriteResult::Failed(SystemErrorCode::kOther,
                                       "wrote " + std::to_string(ShortCount(report.size())) +
                                           " of " + std::to_string(report.size()) + " bytes");
        }
        Deliver(report, state);
        if (setup.pacing.count() > 0) completion = FrameCompletion(start);
        return WriteResult::Ok();
    }

    // The device takes the report; a report it does not expect is its protocol error, which
    // the host cannot see: the write still succeeds.
    void Deliver(std::span<const std::uint8_t> report, SimulatedDeviceState& state) {
        // The model's verdict is ignored here; CheckReceived reports it.
        if (state.model) state.model->Receive(report);
        if (transport.recordReports) state.reports.emplace_back(report.begin(), report.end());
        // The count starts at 1, so a vanishAfter of 0 never matches; once it is reached, the next
        // write fails with kGone.
        if (++entry.goodWrites == entry.setup.vanishAfter) state.vanished = true;
    }

    SimulatedTransport& transport;
    Entry& entry;
};

SimulatedTransport::SimulatedTransport() = default;
SimulatedTransport::~SimulatedTransport() = default;

int SimulatedTransport::Add(SimulatedInterface setup) {
    std::lock_guard lock(mutex);
    const int index = static_cast<int>(entries.size());
    if (setup.path.empty()) setup.path = "sim:" + std::to_string(index);
    auto entry = std::make_unique<Entry>();
    // The model is built before `setup` is moved from.
    if (setup.model) entry->state.model.emplace(*setup.model, setup.outputReportByteLength);
    entry->setup = std::move(setup);
    // Held by unique_ptr so an Entry keeps its address as the vector grows, which the references
    // in Connection rely on.
    entries.push_back(std::move(entry));
    return index;
}

SimulatedInterface SimulatedDeviceOf(DeviceKind kind, std::uint16_t reportLength) {
    SimulatedInterface setup;
    for (const DeviceKindRow& row : kDeviceKindTable) {
        if (row.kind != kind) continue;
        setup.vendorId = row.vendorId;
        setup.productId = row.productId;
        break;
    }
    setup.outputReportByteLength = reportLength;
    setup.model = kind;
    return setup;
}

int SimulatedTransport::AddDevice(DeviceKind kind, std::uint16_t reportLength) {
    return Add(SimulatedDeviceOf(kind, reportLength));
}

// Made-up IDs of devices that are not ours; they only have to miss the device kind table.
int SimulatedTransport::AddKeyboard() {
    SimulatedInterface setup;
    setup.vendorId = 0xFEED;
    setup.productId = 0x0001;
    setup.outputReportByteLength = 2;  // the LED report
    return Add(std::move(setup));
}

int SimulatedTransport::AddMouse() {
    SimulatedInterface setup;
    setup.vendorId = 0xFEED;
    setup.productId = 0x0002;
    setup.outputReportByteLength = 0;  // no output reports at all
    return Add(std::move(setup));
}

void SimulatedTransport::SetListFails(bool fails) {
    std::lock_guard lock(mutex);
    listFails = fails;
}

void SimulatedTransport::SetRecordReports(bool record) {
    std::lock_guard lock(mutex);
    recordReports = record;
}

SimulatedDeviceState SimulatedTransport::State(int index) const {
    std::lock_guard lock(mutex);
    return entries.at(static_cast<std::size_t>(index))->state;
}

std::vector<std::string> SimulatedTransport::Traces() const {
    std::lock_guard lock(mutex);
    return traces;
}

void SimulatedTransport::ClearTraces() {
    std::lock_guard lock(mutex);
    traces.clear();
}

void SimulatedTransport::SetTraceSink(TraceSink sink) {
    std::lock_guard lock(mutex);
    traceSink = std::move(sink);
}

void SimulatedTransport::Trace(std::string_view text) {
    // The sink is copied under the mutex and called after its release, so it may call back into
    // the transport.
    TraceSink sink;
    {
        std::lock_guard lock(mutex);
        traces.emplace_back(text);
        sink = traceSink;
    }
    if (sink) sink(text);
}

void SimulatedTransport::SetBeforeWrite(std::function<void(int)> hook) {
    std::lock_guard lock(mutex);
    beforeWrite = std::move(hook);
}

void SimulatedTransport::RunBeforeWrite() {
    std::function<void(int)> hook;
    {
        std::lock_guard lock(mutex);
        hook = beforeWrite;
    }
    const int number = ++writeNumber;
    if (hook) hook(number);
}

void SimulatedTransport::Unplug(int index) {
    std::lock_guard lock(mutex);
    entries.at(static_cast<std::size_t>(index))->state.vanished = true;
}

// Called with the mutex held.
bool SimulatedTransport::Present(const Entry& entry) const {
    // A negative afterDone means no waiting on another entry.
    const int after = entry.setup.afterDone;
    return !entry.state.vanished && Clock::now() >= entry.addedAt + entry.setup.arriveAfter &&
           !Left(entry) && (after < 0 || Done(static_cast<std::size_t>(after)));
}

// Called with the mutex held.
bool SimulatedTransport::Done(std::size_t index) const {
    // An index with no entry is never done, so an interface waiting on it never appears.
    if (index >= entries.size()) return false;
    const Entry& entry = *entries[index];
    return entry.state.vanished || Left(entry) ||
           (entry.state.model && entry.state.model->Complete());
}

// Called with the mutex held.
bool SimulatedTransport::Locked(const Entry& entry) {
    // Measured from arrival, so lockedFor counts from when the interface appears.
    return Clock::now() < entry.addedAt + entry.setup.arriveAfter + entry.setup.lockedFor;
}

// Called with the mutex held.
bool SimulatedTransport::Left(const Entry& entry) {
    const std::chrono::milliseconds leave = entry.setup.leaveAfter;
    // An entry listed `listings` times counts as gone; a leaveAfter of 0 means no timed departure.
    if (entry.setup.listings > 0 && entry.timesListed >= entry.setup.listings) return true;
    return leave.count() > 0 && Clock::now() >= entry.addedAt + leave;
}

// Called with the mutex held.
InterfaceInfo SimulatedTransport::Describe(const Entry& entry) const {
    const SimulatedInterface& setup = entry.setup;
    InterfaceInfo info;
    info.path = setup.path;
    info.attributesKnown = setup.attributesReadable;
    if (setup.attributesReadable) info.attributes = {setup.vendorId, setup.productId, 0x0100};
    info.capsKnown = setup.capsReadable;
    if (setup.capsReadable) info.outputReportByteLength = setup.outputReportByteLength;
    info.serialNumber = setup.serialNumber;
    info.usbPort = setup.usbPort;
    info.manufacturer = setup.manufacturer;
    info.product = setup.product;
    info.canOpen = setup.canOpen && !Locked(entry);
    if (!info.canOpen) {
        const SystemError refused = Refusal(entry);
        info.openError = refused.text;
        info.openErrorCode = refused.code;
    }
    return info;
}

InterfaceList SimulatedTransport::ListInterfaces() {
    std::lock_guard lock(mutex);
    InterfaceList list;
    if (listFails) {
        list.end = ListEnd::kNoList;
        list.error = "the simulated list of interfaces cannot be built";
        return list;
    }
    // Who is present is decided for the whole listing before it counts as one of theirs.
    std::vector<Entry*> present;
    for (const std::unique_ptr<Entry>& entry : entries) {
        if (Present(*entry)) present.push_back(entry.get());
    }
    // Presence is fixed first because counting a listing can make an entry leave through
    // `listings`. Counting inside the check would change presence for later entries in the same
    // pass, including those waiting on it through afterDone.
    for (Entry* entry : present) {
        ++entry->timesListed;
        // The entry that cuts the list short counts as listed but is not described, and the
        // entries after it are neither.
        if (entry->setup.cutsListShort) {
            list.end = ListEnd::kCutShort;
            list.error = "the simulated system cannot describe an interface";
            break;
        }
        list.interfaces.push_back(Describe(*entry));
    }
    return list;
}

OpenResult SimulatedTransport::Open(const std::string& path) {
    std::lock_guard lock(mutex);
    for (const std::unique_ptr<Entry>& entry : entries) {
        // The first present entry at the path wins, so a reused path opens the device there now.
        if (entry->setup.path == path && Present(*entry)) return OpenEntry(*entry);
    }
    return OpenResult::Failed({SystemErrorCode::kGone, "No such device"});
}

// Called with the mutex held.
SystemError SimulatedTransport::Refusal(const Entry& entry) {
    // A configured refusal keeps its code and text; an openable but locked interface gets
    // permission denied.
    if (!entry.setup.canOpen) return {entry.setup.openErrorCode, entry.setup.openError};
    return {SystemErrorCode::kPermission, "Permission denied"};
}

// Called with the mutex held. A fresh opening starts the device model over: the device
// expects one whole download per opening.
OpenResult SimulatedTransport::OpenEntry(Entry& entry) {
    if (!entry.setup.canOpen || Locked(entry)) return OpenResult::Failed(Refusal(entry));
    ++entry.state.opens;
    ++entry.openConnections;
    entry.state.open = true;
    if (entry.state.model) entry.state.model->Reset();
    return {std::make_unique<Connection>(*this, entry), {}};
}

std::optional<std::string> SimulatedTransport::CheckReceived(const std::string& path,
                                                             const Image& expected) const {
    std::lock_guard lock(mutex);
    // A node is reused once its device is gone: the device there now is the one flashed,
    // else the last one that was there.
    const auto atPath = [&](const auto& entry) { return entry->setup.path == path; };
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const auto& entry) { return atPath(entry) && Present(*entry); });
    if (found == entries.end()) {
        const auto last = std::find_if(entries.rbegin(), entries.rend(), atPath);
        // std::prev of the reverse iterator's base is the forward iterator to that same last
        // entry.
        found = last == entries.rend() ? entries.end() : std::prev(last.base());
    }
    // With no entry at the path, or one without a model, there is nothing to check and no
    // complaint.
    if (found == entries.end() || !(*found)->state.model) return std::nullopt;
    const DeviceModel& model = *(*found)->state.model;
    if (model.HasError()) return "the simulated device rejected the download: " + model.Error();
    if (!model.Complete()) {
        return "the simulated device received only " + std::to_string(model.ReportsReceived()) +
               " reports";
    }
    const auto differ =
        std::mismatch(expected.begin(), expected.end(), model.ReceivedImage().begin());
    if (differ.first == expected.end()) return std::nullopt;
    char offset[8];
    std::snprintf(offset, sizeof offset, "0x%04X", unsigned(differ.first - expected.begin()));
    return std::string("the simulated device's image differs from the file's at ") + offset;
}

}  // namespace fwu
