// The simulated backend: enumeration, listing, faults on demand, pacing and what it records.
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ReportFraming.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Byte 0, the report ID, is forced to 0 whatever the fill. The rest is not a valid download, which
// only matters to tests that inspect the model.
Bytes Report(std::size_t length, std::uint8_t fill = 0) {
    Bytes report(length, fill);
    report[0] = 0;
    return report;
}

// Interfaces added without their own path are named "sim:" plus their index in adding order.
// EXPECT_NE is non-fatal, so a failed open still returns a null connection.
std::unique_ptr<HidConnection> OpenAt(SimulatedTransport& sim, int index) {
    const std::string path = "sim:" + std::to_string(index);
    OpenResult result = sim.Open(path);
    EXPECT_NE(result.connection, nullptr) << path << ": " << result.error;
    return std::move(result.connection);
}

// Three interfaces in adding order: a keyboard, a node with its own path that can be neither
// opened nor read, and an Addressed32 device with 35-byte reports and descriptive strings. The
// listing keeps that order and uses index-based paths for the other two.
TEST(SimulatedTransport, EnumeratesAndListsEveryInterface) {
    SimulatedTransport sim;
    sim.AddKeyboard();
    SimulatedInterface locked;
    locked.path = "locked-node";
    locked.vendorId = 0x1D79;
    locked.productId = 0x0101;
    locked.canOpen = false;
    locked.attributesReadable = false;
    sim.Add(locked);
    SimulatedInterface unit = SimulatedDeviceOf(DeviceKind::kAddressed32, 35);
    unit.serialNumber = "A-17";
    unit.usbPort = "3-1.2";
    unit.product = "Unit";
    sim.Add(unit);

    const std::vector<InterfaceInfo> list = sim.ListInterfaces().interfaces;
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].path, "sim:0");
    EXPECT_TRUE(list[0].canOpen);
    EXPECT_EQ(list[1].path, "locked-node");
    EXPECT_FALSE(list[1].canOpen);
    EXPECT_EQ(list[1].openError, "Access is denied");
    EXPECT_FALSE(list[1].attributesKnown);
    EXPECT_EQ(list[2].path, "sim:2");
    // SimulatedDeviceOf gives Addressed32 vendor 0x1D79 and product 0x0102, the values
    // ParseHidId's first case reads.
    EXPECT_EQ(list[2].attributes.vendorId, 0x1D79);
    EXPECT_EQ(list[2].attributes.productId, 0x0102);
    EXPECT_EQ(list[2].outputReportByteLength, 35);
    EXPECT_EQ(list[2].serialNumber, "A-17");
    EXPECT_EQ(list[2].usbPort, "3-1.2");
    EXPECT_EQ(list[2].product, "Unit");

    // Open gives the same denial text as the listing. Index 3 is past the last interface, so it
    // yields "No such device".
    const OpenResult cannot = sim.Open("locked-node");
    EXPECT_EQ(cannot.connection, nullptr);
    EXPECT_EQ(cannot.error, "Access is denied");
    EXPECT_EQ(sim.Open("sim:3").error, "No such device");

    std::unique_ptr<HidConnection> device = OpenAt(sim, 2);
    HidAttributes attributes;
    HidCaps caps;
    ASSERT_TRUE(device->GetAttributes(attributes));
    ASSERT_TRUE(device->GetCaps(caps));
    EXPECT_EQ(attributes.productId, 0x0102);
    EXPECT_EQ(caps.outputReportByteLength, 35);
    EXPECT_TRUE(sim.State(2).open);
    // Destroying the connection is what marks the state closed; the open count stays at 1.
    device.reset();
    EXPECT_FALSE(sim.State(2).open);
    EXPECT_EQ(sim.State(2).opens, 1);
}

// SetListFails ends the listing with kNoList and no entries, even though a device exists.
TEST(SimulatedTransport, ListThatCannotBeBuilt) {
    SimulatedTransport sim;
    sim.AddDevice(DeviceKind::kBlock64);
    sim.SetListFails(true);
    const InterfaceList list = sim.ListInterfaces();
    EXPECT_EQ(list.end, ListEnd::kNoList);
    EXPECT_TRUE(list.interfaces.empty());
}

// failWrite, shortWrite and stallWrite name which write, counted from 1, misbehaves. Write 1
// succeeds, 2 fails, 3 delivers 40 of 65 bytes, 4 stalls, and 5 succeeds again.
TEST(SimulatedTransport, FaultsOnDemand) {
    SimulatedTransport sim;
    SimulatedInterface setup;
    setup.outputReportByteLength = 65;
    setup.failWrite = 2;
    setup.shortWrite = 3;
    setup.stallWrite = 4;
    sim.Add(setup);
    std::unique_ptr<HidConnection> device = OpenAt(sim, 0);

    EXPECT_TRUE(device->Write(Report(65), 1s).ok);
    const WriteResult failed = device->Write(Report(65), 1s);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.error, "I/O error (simulated)");
    EXPECT_EQ(device->Write(Report(65), 1s).error, "wrote 40 of 65 bytes");
    // The stall lasts the whole timeout given to that Write, here 40 ms, before failing.
    const Clock::time_point before = Clock::now();
    const WriteResult stalled = device->Write(Report(65), 40ms);
    EXPECT_GE(Clock::now() - before, 40ms);
    EXPECT_FALSE(stalled.ok);
    EXPECT_EQ(stalled.error, "write timed out after 40 ms");
    EXPECT_TRUE(device->Write(Report(65), 1s).ok);

    // All five attempts count as writes, but only writes 1 and 5 delivered a report.
    const SimulatedDeviceState state = sim.State(0);
    EXPECT_EQ(state.writes, 5);
    EXPECT_EQ(state.reports.size(), 2u) << "failed writes deliver nothing";
}

// With vanishAfter = 2, the first two writes succeed and every later write reports disconnection.
// Attribute reads fail, and the device leaves the listing and cannot be reopened, so only the
// mouse at sim:1 remains.
TEST(SimulatedTransport, VanishedDeviceFailsEveryWriteAndLeavesTheEnumeration) {
    SimulatedTransport sim;
    SimulatedInterface setup;
    setup.outputReportByteLength = 9;
    setup.vanishAfter = 2;
    sim.Add(setup);
    sim.AddMouse();
    std::unique_ptr<HidConnection> device = OpenAt(sim, 0);

    EXPECT_TRUE(device->Write(Report(9), 1s).ok);
    EXPECT_TRUE(device->Write(Report(9), 1s).ok);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(device->Write(Report(9), 1s).error, "device disconnected");
    HidAttributes attributes;
    EXPECT_FALSE(device->GetAttributes(attributes));

    EXPECT_TRUE(sim.State(0).vanished);
    const std::vector<InterfaceInfo> left = sim.ListInterfaces().interfaces;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].path, "sim:1");
    EXPECT_EQ(sim.Open("sim:0").connection, nullptr);
}

TEST(SimulatedTransport, DevicesArriveLateAndCanBeUnplugged) {
    SimulatedTransport sim;
    SimulatedInterface late = SimulatedDeviceOf(DeviceKind::kBlock64);
    // The device stays out of the listing and refuses Open for 60 ms; the 80 ms sleep below leaves
    // slack. Unplug later removes it from the listing and fails the already open connection.
    late.arriveAfter = 60ms;
    sim.Add(late);
    sim.AddMouse();
    EXPECT_EQ(sim.ListInterfaces().interfaces.size(), 1u);
    EXPECT_EQ(sim.Open("sim:0").connection, nullptr);
    std::this_thread::sleep_for(80ms);
    EXPECT_EQ(sim.ListInterfaces().interfaces.size(), 2u);
    std::unique_ptr<HidConnection> device = OpenAt(sim, 0);
    sim.Unplug(0);
    EXPECT_EQ(sim.ListInterfaces().interfaces.size(), 1u);
    EXPECT_EQ(device->Write(Report(65), 1s).error, "device disconnected");
}

// Arrivals and departures by events, not by time: device 1 appears once device 0 has
// received a whole download, and is gone after two listings; device 2 appears then.
TEST(SimulatedTransport, DevicesArriveAndLeaveOnEvents) {
    SimulatedTransport sim;
    sim.AddDevice(DeviceKind::kAddressed32, 35);
    SimulatedInterface second = SimulatedDeviceOf(DeviceKind::kBlock64);
    second.afterDone = 0;
    second.listings = 2;
    sim.Add(second);
    SimulatedInterface third = SimulatedDeviceOf(DeviceKind::kBlock64);
    third.afterDone = 1;
    sim.Add(third);
    const auto listed = [&sim] {
        std::vector<std::string> paths;
        for (const InterfaceInfo& info : sim.ListInterfaces().interfaces) paths.push_back(info.path);
        return paths;
    };
    // Before any download only sim:0 is listed.
    EXPECT_EQ(listed(), (std::vector<std::string>{"sim:0"}));
    std::unique_ptr<HidConnection> device = OpenAt(sim, 0);
    // Image{} is all zeros; only the count and framing of the reports matter for completing the
    // download.
    Bytes report(35);
    for (int k = 0; k < ReportCount(DeviceKind::kAddressed32); ++k) {
        BuildReport(DeviceKind::kAddressed32, k, Image{}, report);
        ASSERT_TRUE(device->Write(report, 1s).ok);
    }
    // After the whole download, sim:1 is listed for two listings, and the third listing shows
    // sim:2 in its place.
    EXPECT_EQ(listed(), (std::vector<std::string>{"sim:0", "sim:1"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"sim:0", "sim:1"}));
    EXPECT_EQ(listed(), (std::vector<std::string>{"sim:0", "sim:2"}));
}

// CheckReceived returns nullopt on a match, or a message. Before any write it reports how many
// reports arrived. After a zero download, the image with 0x42 at index 100 differs at 0x0064,
// which is 100. A path with no simulated device yields nullopt.
TEST(SimulatedTransport, CheckReceivedTellsWhatTheDeviceGotWrong) {
    SimulatedTransport sim;
    const int index = sim.AddDevice(DeviceKind::kAddressed32, 35);
    Image image{};
    image[100] = 0x42;
    EXPECT_EQ(sim.CheckReceived("sim:0", image), "the simulated device received only 0 reports");
    std::unique_ptr<HidConnection> device = OpenAt(sim, index);
    Bytes report(35);
    for (int k = 0; k < ReportCount(DeviceKind::kAddressed32); ++k) {
        BuildReport(DeviceKind::kAddressed32, k, Image{}, report);
        ASSERT_TRUE(device->Write(report, 1s).ok);
    }
    EXPECT_EQ(sim.CheckReceived("sim:0", Image{}), std::nullopt);
    EXPECT_EQ(sim.CheckReceived("sim:0", image),
              "the simulated device's image differs from the file's at 0x0064");
    EXPECT_EQ(sim.CheckReceived("elsewhere", image), std::nullopt);
}

// A real device cannot refuse a report: what the model objects to is only seen afterwards.
TEST(SimulatedTransport, ProtocolErrorsAreRecordedNotReturned) {
    // The 0x55-filled report is not a Chunk8 start marker, yet Write still succeeds; the error
    // shows only through the model in State.
    SimulatedTransport sim;
    const int index = sim.AddDevice(DeviceKind::kChunk8, 9);
    std::unique_ptr<HidConnection> device = OpenAt(sim, index);
    EXPECT_TRUE(device->Write(Report(9, 0x55), 1s).ok);
    const SimulatedDeviceState state = sim.State(index);
    EXPECT_TRUE(state.model->HasError());
    EXPECT_EQ(state.model->Error(), "report 1: not the Chunk8 start marker");
}

TEST(SimulatedTransport, FreshOpeningStartsTheModelOver) {
    SimulatedTransport sim;
    const int index = sim.AddDevice(DeviceKind::kChunk8, 9);
    // The temporary connection is destroyed at the end of this statement, after its bad write has
    // put the model in error.
    OpenAt(sim, index)->Write(Report(9, 0x55), 1s);
    ASSERT_TRUE(sim.State(index).model->HasError());
    // Opening again resets the model and clears that error.
    std::unique_ptr<HidConnection> device = OpenAt(sim, index);
    EXPECT_FALSE(sim.State(index).model->HasError());
}

// With recording off, the reports list stays empty, but the model still receives and counts each
// report.
TEST(SimulatedTransport, RecordingCanBeTurnedOff) {
    SimulatedTransport sim;
    const int index = sim.AddDevice(DeviceKind::kAddressed32, 35);
    sim.SetRecordReports(false);
    std::unique_ptr<HidConnection> device = OpenAt(sim, index);
    Bytes report(35);
    BuildReport(DeviceKind::kAddressed32, 0, Image{}, report);
    EXPECT_TRUE(device->Write(report, 1s).ok);
    const SimulatedDeviceState state = sim.State(index);
    EXPECT_TRUE(state.reports.empty());
    EXPECT_EQ(state.model->ReportsReceived(), 1);
}

TEST(SimulatedTransport, PacedWriteTakesItsTime) {
    SimulatedTransport sim;
    SimulatedInterface setup;
    setup.outputReportByteLength = 9;
    // Three writes paced at 3 ms each take a nominal 9 ms.
    setup.pacing = 3ms;
    sim.Add(setup);
    std::unique_ptr<HidConnection> device = OpenAt(sim, 0);
    const Clock::time_point before = Clock::now();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(device->Write(Report(9), 1s).ok);
    // Unpaced, three writes take microseconds. The bound leaves a frame of slack: Wine's
    // timed waits can end a fraction of a millisecond before its clock says they should.
    EXPECT_GE(Clock::now() - before, 6ms);
}

// Traces keep the order they were added in, and ClearTraces empties them.
TEST(SimulatedTransport, TracesKeepTheirOrder) {
    SimulatedTransport sim;
    sim.Trace("one\n");
    sim.Trace("two\n");
    EXPECT_EQ(sim.Traces(), (std::vector<std::string>{"one\n", "two\n"}));
    sim.ClearTraces();
    EXPECT_TRUE(sim.Traces().empty());
}

}  // namespace
}  // namespace fwu
