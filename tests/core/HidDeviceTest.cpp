// CHidDevice and OpenHidInterface over simulated interfaces: enumeration order, match index,
// skipped interfaces, the device layer's traces, and what stays open.
#include <gtest/gtest.h>

#include <span>

#include "HidDevice.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

using Traces = std::vector<std::string>;

// The vendor and product ids that Ours gives each interface it builds; tests pass them to Open so
// that only those interfaces can match.
constexpr std::uint16_t kVid = 0x1D79;
constexpr std::uint16_t kPid = 0x0102;

// Builds an interface that carries kVid and kPid, with the given path and output report length (65
// by default). Every other field keeps its SimulatedInterface default until a test changes it,
// such as canOpen or attributesReadable.
SimulatedInterface Ours(std::string path, std::uint16_t length = 65) {
    SimulatedInterface setup;
    setup.path = std::move(path);
    setup.vendorId = kVid;
    setup.productId = kPid;
    setup.outputReportByteLength = length;
    return setup;
}

class HidDeviceTest : public testing::Test {
protected:
    // How many of the interfaces have a connection open now.
    int OpenCount() const {
        // Sums the open flag over every index that the simulated list reports, so a count above 1
        // would show that Open left a probed interface open.
        int open = 0;
        for (int i = 0; i < static_cast<int>(sim.ListInterfaces().interfaces.size()); ++i) {
            open += sim.State(i).open ? 1 : 0;
        }
        return open;
    }

    // Mutable so that the const OpenCount can call ListInterfaces and State on the transport.
    mutable SimulatedTransport sim;
};

// The list runs keyboard, "first", mouse, "second". Index 0 must pick "first" with its 33-byte
// reports, and index 1 must pick "second", passing over the interfaces whose ids differ.
TEST_F(HidDeviceTest, SameIdsAreTakenInEnumerationOrder) {
    sim.AddKeyboard();
    sim.Add(Ours("first", 33));
    sim.AddMouse();
    sim.Add(Ours("second", 65));
    CHidDevice device(sim);

    ASSERT_TRUE(device.Open(kVid, kPid, 0));
    EXPECT_EQ(device.GetPath(), "first");
    EXPECT_EQ(device.GetOutputReportByteLength(), 33);
    EXPECT_EQ(OpenCount(), 1);
    device.Close();

    ASSERT_TRUE(device.Open(kVid, kPid, 1));
    EXPECT_EQ(device.GetPath(), "second");
    EXPECT_EQ(device.GetOutputReportByteLength(), 65);
    EXPECT_EQ(device.GetAttributes().productId, kPid);
    EXPECT_EQ(OpenCount(), 1);
    // Index 3 is "second", the fourth interface added, and it is the only one still open.
    EXPECT_TRUE(sim.State(3).open);
    device.Close();

    // Index 2 asks for a third match that does not exist, so Open fails and leaves nothing open.
    EXPECT_FALSE(device.Open(kVid, kPid, 2));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(OpenCount(), 0);
    // Each Open visited every interface up to its match once.
    EXPECT_EQ(sim.State(0).opens, 3);
    EXPECT_EQ(sim.State(1).opens, 3);
    // The mouse and "second" come after "first", so the index-0 Open stopped before reaching them,
    // and only the other two Opens opened them, twice each.
    EXPECT_EQ(sim.State(2).opens, 2);
    EXPECT_EQ(sim.State(3).opens, 2);
}

// An interface that refuses to open does not count towards the match index, so index 0 lands on
// "usable" and index 1 finds nothing. Its opens stays 0 because a refused open is not counted.
TEST_F(HidDeviceTest, InterfaceThatCannotBeOpenedIsSkippedAndNotCounted) {
    SimulatedInterface locked = Ours("locked");
    locked.canOpen = false;
    sim.Add(locked);
    sim.Add(Ours("usable"));
    CHidDevice device(sim);

    ASSERT_TRUE(device.Open(kVid, kPid, 0));
    EXPECT_EQ(device.GetPath(), "usable");
    device.Close();
    EXPECT_FALSE(device.Open(kVid, kPid, 1));
    EXPECT_EQ(sim.State(0).opens, 0);
}

// A record left from the interface before must not make an unreadable one match.
TEST_F(HidDeviceTest, UnreadableAttributesOrCapsNeverMatch) {
    sim.Add(Ours("readable"));
    SimulatedInterface noAttributes = Ours("no attributes");
    noAttributes.attributesReadable = false;
    sim.Add(noAttributes);
    SimulatedInterface noCaps = Ours("no caps");
    noCaps.capsReadable = false;
    sim.Add(noCaps);
    CHidDevice device(sim);

    // Only "readable" matches, so index 1 finds nothing. Each unreadable interface was opened once
    // and closed again, which is why OpenCount is 0.
    EXPECT_FALSE(device.Open(kVid, kPid, 1));
    EXPECT_EQ(OpenCount(), 0);
    EXPECT_EQ(sim.State(1).opens, 1);
    EXPECT_EQ(sim.State(2).opens, 1);
}

// With an empty list the search ends at once, and the only trace is the end-of-list one.
TEST_F(HidDeviceTest, NoInterfacesAtAllTracesOnce) {
    CHidDevice device(sim);
    EXPECT_FALSE(device.Open(kVid, kPid, 0));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(sim.Traces(), Traces{"Request interface data error\n"});
}

TEST_F(HidDeviceTest, OpenThatFindsNothingEndsWithTheEndOfListTrace) {
    sim.AddKeyboard();
    sim.Add(Ours("other product"));
    CHidDevice device(sim);
    // 0x0101 differs from kPid, so neither interface matches. The single trace shows that passing
    // over a non-matching interface adds no trace of its own.
    EXPECT_FALSE(device.Open(kVid, 0x0101, 0));
    EXPECT_EQ(sim.Traces(), Traces{"Request interface data error\n"});
}

// A list that cannot be built is traced here; a listing the system cut short has been
// traced by the backend where it stopped, so the device layer adds nothing.
TEST_F(HidDeviceTest, EnumerationFailuresEndTheSearch) {
    // A name, the two failures to inject, and the traces each case must leave.
    struct Case {
        const char* name;
        bool listFails;
        bool cutShort;
        Traces traces;
    };
    for (const Case& c : {Case{"list", true, false, {"Can't find any device\n"}},
                          Case{"cut short", false, true, {}}}) {
        // A fresh transport for each case, so that traces and open counts from one case do not
        // carry into the next.
        SimulatedTransport local;
        SimulatedInterface broken = Ours("broken");
        broken.cutsListShort = c.cutShort;
        local.Add(broken);
        local.Add(Ours("behind it"));
        local.SetListFails(c.listFails);
        CHidDevice device(local);
        EXPECT_FALSE(device.Open(kVid, kPid, 0)) << c.name;
        EXPECT_EQ(local.Traces(), c.traces) << c.name;
        // In both cases "behind it" is never opened: a failed enumeration stops the search instead
        // of letting it go on.
        EXPECT_EQ(local.State(1).opens, 0) << c.name;
    }
}

TEST_F(HidDeviceTest, OpenPathTakesThatInterfaceAndSaysWhyNot) {
    SimulatedInterface locked = Ours("locked");
    locked.canOpen = false;
    locked.openError = "Permission denied";
    locked.serialNumber = "L1";
    sim.Add(locked);
    SimulatedInterface other = Ours("other");
    other.productId = 0x0101;
    other.serialNumber = "O1";
    other.usbPort = "1-4";
    sim.Add(other);
    CHidDevice device(sim);

    // OpenPath picks by path whatever the ids are: "other" has product 0x0101 and still opens,
    // while the locked interface before it is never tried.
    ASSERT_TRUE(device.OpenPath("other"));
    EXPECT_EQ(device.GetAttributes().productId, 0x0101);
    EXPECT_EQ(device.GetInterface().serialNumber, "O1");
    EXPECT_EQ(device.GetInterface().usbPort, "1-4");
    EXPECT_EQ(sim.State(0).opens, 0);

    // A refused open keeps the interface's own error text and records that interface in
    // GetUnopenable.
    EXPECT_FALSE(device.OpenPath("locked"));
    EXPECT_FALSE(device.IsOpen());
    EXPECT_EQ(device.GetOpenError(), "Permission denied");
    ASSERT_EQ(device.GetUnopenable().size(), 1u);
    EXPECT_EQ(device.GetUnopenable()[0].serialNumber, "L1");

    // A path not in the list gets a fixed message. None of the three OpenPath calls leaves a
    // trace.
    EXPECT_FALSE(device.OpenPath("absent"));
    EXPECT_EQ(device.GetOpenError(), "the device is not present");
    EXPECT_TRUE(sim.Traces().empty());
}

// What FindDevice turns into "present but cannot be opened" rather than "absent".
TEST_F(HidDeviceTest, OpenRemembersTheUnopenableInterfacesWithTheIds) {
    // Only "locked" carries the requested ids. lockedKeyboard, with vendor 0xFEED, is also
    // unopenable but is not recorded, so the list holds only unopenable interfaces that carry
    // those ids.
    SimulatedInterface locked = Ours("locked");
    locked.canOpen = false;
    locked.openError = "Permission denied";
    sim.Add(locked);
    sim.AddKeyboard();
    SimulatedInterface lockedKeyboard;
    lockedKeyboard.vendorId = 0xFEED;
    lockedKeyboard.canOpen = false;
    sim.Add(lockedKeyboard);
    CHidDevice device(sim);
    EXPECT_FALSE(device.Open(kVid, kPid, 0));
    ASSERT_EQ(device.GetUnopenable().size(), 1u);
    EXPECT_EQ(device.GetUnopenable()[0].path, "locked");
    EXPECT_EQ(device.GetUnopenable()[0].openError, "Permission denied");
}

TEST_F(HidDeviceTest, CloseTwiceAndDestructorClose) {
    sim.Add(Ours("device"));
    {
        // Closing an already closed device must do no harm, and Open must work again after Close.
        // The block's end then runs the destructor while the device is open.
        CHidDevice device(sim);
        ASSERT_TRUE(device.Open(kVid, kPid, 0));
        device.Close();
        EXPECT_FALSE(device.IsOpen());
        EXPECT_FALSE(sim.State(0).open);
        device.Close();
        EXPECT_FALSE(device.IsOpen());
        ASSERT_TRUE(device.Open(kVid, kPid, 0));
        EXPECT_TRUE(sim.State(0).open);
    }
    // Checked after the block, so only the destructor can have closed the connection.
    EXPECT_FALSE(sim.State(0).open);
}

// The same report, `count` times.
class SameReport : public ReportRun {
public:
    // Holds a span, which does not own the bytes, so the report array must outlive the run; here
    // it lives in the test's scope.
    SameReport(std::span<const std::uint8_t> report_, int count_)
        : report(report_), count(count_) {}
    int Count() const override { return count; }
    std::size_t ReportLength() const override { return report.size(); }
    // Every index yields the same bytes, and Written ignores the notice of each report sent.
    std::span<const std::uint8_t> Next(int) override { return report; }
    void Written(int) override {}

private:
    std::span<const std::uint8_t> report;
    int count;
};

TEST_F(HidDeviceTest, WriteRunPassesReportsAndReportsFailures) {
    // As the assertions require, the run of three writes one report and then fails on the second
    // write. The single report that follows stalls on the interface's third write.
    SimulatedInterface setup = Ours("device", 9);
    setup.failWrite = 2;
    setup.stallWrite = 3;
    sim.Add(setup);
    CHidDevice device(sim);
    const std::uint8_t report[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    SameReport three(report, 3);
    // Before any Open, WriteRun writes nothing and records "no device is open".
    EXPECT_EQ(device.WriteRun(three).written, 0);
    EXPECT_EQ(device.GetWriteError(), "no device is open");

    ASSERT_TRUE(device.Open(kVid, kPid, 0));
    // A short timeout makes the stalled write end quickly, and the 20 ms value appears in the
    // message.
    device.SetWriteTimeout(std::chrono::milliseconds(20));
    const RunResult failed = device.WriteRun(three);
    EXPECT_EQ(failed.written, 1);
    EXPECT_FALSE(failed.failure.ok);
    EXPECT_EQ(device.GetWriteError(), "I/O error (simulated)");
    SameReport one(report, 1);
    EXPECT_EQ(device.WriteRun(one).written, 0);
    EXPECT_EQ(device.GetWriteError(), "write timed out after 20 ms");
    // Only the one report that succeeded reached the interface; neither the failed write nor the
    // stalled one is recorded.
    EXPECT_EQ(sim.State(0).reports,
              (std::vector<std::vector<std::uint8_t>>{{std::begin(report), std::end(report)}}));
}

}  // namespace
}  // namespace fwu
