// CDownloader's device side against simulated devices: device choice, the reports each kind
// receives, progress, and every way a download can fail.
#include <chrono>
#include <vector>

#include <gtest/gtest.h>

#include "Downloader.h"
#include "EngineTestSupport.h"
#include "ReportFraming.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

using Reports = std::vector<std::vector<std::uint8_t>>;

// Fixture shared by most tests here. sim must stay declared before downloader, because members are
// built in declaration order and downloader is built from sim.
class DownloadTest : public testing::Test {
protected:
    // Loads the pattern image and opens the first supported device.
    void Start() {
        test::LoadImage(downloader, image);
        // FindDevice returns true once the search has run, even if no device was taken.
        // NoSupportedDevice and DeviceGoneMidDownload rely on this: they pass through Start and
        // then check IsDeviceOpen instead.
        ASSERT_TRUE(downloader.FindDevice());
    }

    SimulatedTransport sim;
    CDownloader downloader{sim};
    // The same pattern image is loaded into the downloader and compared with what the simulated
    // device received.
    const Image image = test::PatternImage();
};

// One instance of the every-kind test. length is the report length the simulated device declares,
// handed to SimulatedDeviceOf.
struct KindCase {
    DeviceKind kind;
    std::uint16_t length;
};

// Lets gtest print a parameter as the kind's name and its length, so a failing instance can be
// told apart from the others.
void PrintTo(const KindCase& c, std::ostream* os) { *os << KindName(c.kind) << " L=" << c.length; }

class EveryKind : public DownloadTest, public testing::WithParamInterface<KindCase> {};

TEST_P(EveryKind, DownloadDeliversTheWholeImageWithItsProgress) {
    const auto [kind, length] = GetParam();
    const int device = sim.Add(SimulatedDeviceOf(kind, length));
    std::vector<int> progressAtWrite;
    // Runs before each write to the device and records the progress visible at that moment.
    // Progress runs from 0 to 10'000.
    sim.SetBeforeWrite([&](int) { progressAtWrite.push_back(downloader.GetProgress()); });
    Start();
    ASSERT_EQ(downloader.GetDeviceKind(), kind);
    // Counts per kind as the failure table spells them out: 257 for Block64 (one start report and
    // 256 data reports of 64 bytes), 2049 for Chunk8 (one start report and 2048 of 8 bytes), and
    // 512 for both Addressed32 kinds (512 of 32 bytes, no start report). Each adds up to 16,384
    // image bytes.
    ASSERT_EQ(downloader.GetReportCount(), ReportCount(kind));

    ASSERT_TRUE(downloader.Download()) << downloader.GetDownloadError();
    const SimulatedDeviceState state = sim.State(device);
    EXPECT_TRUE(state.model->Complete()) << state.model->Error();
    EXPECT_EQ(state.model->ReceivedImage(), image);
    EXPECT_EQ(downloader.GetProgress(), 10'000);
    EXPECT_EQ(downloader.GetReportsSent(), ReportCount(kind));
    EXPECT_EQ(downloader.GetDownloadError(), "");
    EXPECT_TRUE(downloader.IsDeviceOpen());

    // Each write sees the progress left by the report before it: 0 until the first data report
    // is through, then k * step / 16,384 for the data report k just written.
    const int first = FramingOf(kind).hasStartReport ? 1 : 0;
    // Checked with ASSERT so that the indexing below stays within the recorded writes.
    ASSERT_EQ(static_cast<int>(progressAtWrite.size()), ReportCount(kind));
    // For Block64, first is 1, so writes 0 and 1 (the start report and the first data report) both
    // see 0. For Addressed32 only write 0 does.
    for (int write = 0; write <= first; ++write) EXPECT_EQ(progressAtWrite[write], 0);
    // For Block64, write 2 sees the progress after data report index 0, that is, after one data
    // report.
    for (int write = first + 1; write < ReportCount(kind); ++write) {
        ASSERT_EQ(progressAtWrite[write], ProgressAfterDataReport(kind, write - first - 1))
            << "write " << write + 1;
    }
}

// Each kind is run at the smallest report length it accepts and at a larger one. One byte less is
// refused in ReportLengthTooSmallSendsNothing.
INSTANTIATE_TEST_SUITE_P(KindByLength, EveryKind,
                         testing::Values(KindCase{DeviceKind::kBlock64, 65},
                                         KindCase{DeviceKind::kBlock64, 128},
                                         KindCase{DeviceKind::kChunk8, 9},
                                         KindCase{DeviceKind::kChunk8, 65},
                                         KindCase{DeviceKind::kAddressed32, 35},
                                         KindCase{DeviceKind::kAddressed32, 65},
                                         KindCase{DeviceKind::kAddressed32B, 65}));

// The Chunk8 device is listed before the Block64 device, yet Block64 is taken. The downloader's
// own table of kinds decides the choice, not the order of listing.
TEST_F(DownloadTest, TableOrderBeatsEnumerationOrder) {
    sim.AddKeyboard();
    sim.AddDevice(DeviceKind::kChunk8);
    const int block64 = sim.AddDevice(DeviceKind::kBlock64);
    Start();
    EXPECT_EQ(downloader.GetDeviceKind(), DeviceKind::kBlock64);
    // Paths are "sim:" followed by the index the device was added at: keyboard 0, Chunk8 1,
    // Block64 2.
    EXPECT_EQ(downloader.GetDevice().GetPath(), "sim:2");
    EXPECT_TRUE(sim.State(block64).open);
    EXPECT_FALSE(sim.State(1).open);
}

// Opening a keyboard or a security key reaches its driver: the search opens only the device
// it takes, once, and still traces the end of each row it searched in vain.
TEST_F(DownloadTest, TheSearchOpensNothingButTheDeviceItTakes) {
    const int keyboard = sim.AddKeyboard();
    const int mouse = sim.AddMouse();
    SimulatedInterface unreadable = SimulatedDeviceOf(DeviceKind::kBlock64);
    unreadable.capsReadable = false;
    const int block64 = sim.Add(unreadable);
    SimulatedInterface locked = SimulatedDeviceOf(DeviceKind::kChunk8);
    locked.canOpen = false;
    const int chunk8 = sim.Add(locked);
    const int last = sim.AddDevice(DeviceKind::kAddressed32B);
    // The search runs twice. Each run opens the device it takes once more, so opens equals the
    // number of searches, while every other device stays at zero opens.
    for (int search = 1; search <= 2; ++search) {
        Start();
        EXPECT_EQ(downloader.GetDevice().GetPath(), "sim:4");
        EXPECT_EQ(sim.State(keyboard).opens, 0);
        EXPECT_EQ(sim.State(mouse).opens, 0);
        EXPECT_EQ(sim.State(block64).opens, 0);
        EXPECT_EQ(sim.State(chunk8).opens, 0);
        EXPECT_EQ(sim.State(last).opens, search);
    }
    // Eight identical traces over two searches means four per search.
    EXPECT_EQ(sim.Traces(), std::vector<std::string>(8, "Request interface data error\n"));
    // After two searches the list still holds one entry: the locked Chunk8 at sim:3. The Block64
    // whose capabilities cannot be read is not listed.
    ASSERT_EQ(downloader.GetUnopenableDevices().size(), 1u);
    EXPECT_EQ(downloader.GetUnopenableDevices()[0].path, "sim:3");
}

// The first of two alike cannot tell its capabilities: the second is taken.
TEST_F(DownloadTest, AUnitWhoseCapabilitiesCannotBeReadIsSkipped) {
    SimulatedInterface unreadable = SimulatedDeviceOf(DeviceKind::kBlock64);
    unreadable.capsReadable = false;
    sim.Add(unreadable);
    const int second = sim.AddDevice(DeviceKind::kBlock64);
    Start();
    EXPECT_EQ(downloader.GetDevice().GetPath(), "sim:1");
    ASSERT_TRUE(downloader.Download()) << downloader.GetDownloadError();
    EXPECT_EQ(sim.State(second).model->ReceivedImage(), image);
}

// The mouse is passed over. The default Addressed32 device from SimulatedDeviceOf carries product
// ID 0x0102, and that row takes it.
TEST_F(DownloadTest, FirstAddressed32RowIsFoundAlone) {
    sim.AddMouse();
    sim.AddDevice(DeviceKind::kAddressed32);
    Start();
    EXPECT_EQ(downloader.GetDeviceKind(), DeviceKind::kAddressed32);
    EXPECT_EQ(downloader.GetDevice().GetAttributes().productId, 0x0102);
}

// Reports sent to a device with these IDs, with the pattern image.
Reports ReportsFor(std::uint16_t productId) {
    SimulatedTransport sim;
    SimulatedInterface setup = SimulatedDeviceOf(DeviceKind::kAddressed32);
    setup.productId = productId;
    sim.Add(setup);
    CDownloader downloader(sim);
    test::LoadImage(downloader, test::PatternImage());
    downloader.FindDevice();
    EXPECT_TRUE(downloader.Download()) << downloader.GetDownloadError();
    return sim.State(0).reports;
}

// 0x0110 and 0x4000 reach different rows. Byte-identical report lists show that Addressed32B is
// framed exactly like Addressed32.
TEST(DownloadKinds, Addressed32BGetsExactlyTheAddressed32Reports) {
    const Reports row4 = ReportsFor(0x0110);
    const Reports row5 = ReportsFor(0x4000);
    EXPECT_EQ(row4.size(), 512u);
    EXPECT_EQ(row5, row4);
}

// Start still succeeds, because the search itself runs. Nothing is opened, so Download refuses and
// neither device sees a write.
TEST_F(DownloadTest, NoSupportedDevice) {
    sim.AddKeyboard();
    sim.AddMouse();
    Start();
    EXPECT_FALSE(downloader.IsDeviceOpen());
    EXPECT_EQ(downloader.GetDeviceKind(), std::nullopt);
    EXPECT_EQ(downloader.GetReportCount(), 0);
    EXPECT_FALSE(downloader.Download());
    EXPECT_EQ(downloader.GetDownloadError(), "no supported device is open");
    EXPECT_EQ(sim.State(0).writes + sim.State(1).writes, 0);
}

// One failure instance. failingWrite counts from 1 and gives the write that the simulated device
// makes fail.
struct FailureCase {
    DeviceKind kind;
    int failingWrite;
    int progressAfter;  // start report failures end at once; later ones fill the bar
    const char* error;
};

// Names a failing instance by its kind and the write that fails.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << KindName(c.kind) << " write " << c.failingWrite;
}

class FailedWrite : public DownloadTest, public testing::WithParamInterface<FailureCase> {};

// The failing write is attempted, so writes equals failingWrite, but it is neither recorded in
// reports nor counted as sent. The device is left open.
TEST_P(FailedWrite, EndsTheDownloadAtThatReport) {
    const FailureCase c = GetParam();
    SimulatedInterface setup = SimulatedDeviceOf(c.kind);
    setup.failWrite = c.failingWrite;
    const int device = sim.Add(setup);
    Start();
    EXPECT_FALSE(downloader.Download());
    EXPECT_EQ(downloader.GetDownloadError(), c.error);
    EXPECT_EQ(downloader.GetProgress(), c.progressAfter);
    EXPECT_EQ(downloader.GetReportsSent(), c.failingWrite - 1);
    const SimulatedDeviceState state = sim.State(device);
    EXPECT_EQ(state.writes, c.failingWrite) << "nothing is retried or sent after the failure";
    EXPECT_EQ(static_cast<int>(state.reports.size()), c.failingWrite - 1);
    EXPECT_TRUE(downloader.IsDeviceOpen());
}

// Error text is "report N of total", then the report's role, then the cause. With a start report,
// report N is data report N-1 (Block64 report 18 is data report 17). Addressed32 kinds have no
// start report, so report N is data report N.
INSTANTIATE_TEST_SUITE_P(
    AtReport, FailedWrite,
    testing::Values(
        FailureCase{DeviceKind::kBlock64, 1, 0,
                    "report 1 of 257 (start report): I/O error (simulated)"},
        FailureCase{DeviceKind::kBlock64, 18, 10'000,
                    "report 18 of 257 (data report 17): I/O error (simulated)"},
        FailureCase{DeviceKind::kBlock64, 257, 10'000,
                    "report 257 of 257 (data report 256): I/O error (simulated)"},
        FailureCase{DeviceKind::kChunk8, 1, 0,
                    "report 1 of 2049 (start report): I/O error (simulated)"},
        FailureCase{DeviceKind::kChunk8, 2, 10'000,
                    "report 2 of 2049 (data report 1): I/O error (simulated)"},
        FailureCase{DeviceKind::kAddressed32, 1, 10'000,
                    "report 1 of 512 (data report 1): I/O error (simulated)"},
        FailureCase{DeviceKind::kAddressed32B, 300, 10'000,
                    "report 300 of 512 (data report 300): I/O error (simulated)"}));

// vanishAfter 100 lets 100 reports through, the Chunk8 start report and 99 data reports. Report
// 101, data report 100, then finds the device gone.
TEST_F(DownloadTest, DeviceGoneMidDownload) {
    SimulatedInterface setup = SimulatedDeviceOf(DeviceKind::kChunk8);
    setup.vanishAfter = 100;
    const int device = sim.Add(setup);
    Start();
    EXPECT_FALSE(downloader.Download());
    EXPECT_EQ(downloader.GetDownloadError(),
              "report 101 of 2049 (data report 100): device disconnected");
    EXPECT_EQ(sim.State(device).model->ReportsReceived(), 100);
    EXPECT_TRUE(downloader.IsDeviceOpen()) << "the device stays open after a failure";

    // The new search runs without error, but the device it would take is gone, so nothing is open
    // afterwards.
    ASSERT_TRUE(downloader.FindDevice());
    EXPECT_FALSE(downloader.IsDeviceOpen());
}

// The fifth write stalls. The 30 ms timeout is set after Start and before Download, and it appears
// in the error text. Four reports were sent before the stall.
TEST_F(DownloadTest, StalledWriteTimesOut) {
    SimulatedInterface setup = SimulatedDeviceOf(DeviceKind::kAddressed32);
    setup.stallWrite = 5;
    sim.Add(setup);
    Start();
    downloader.SetWriteTimeout(std::chrono::milliseconds(30));
    EXPECT_FALSE(downloader.Download());
    EXPECT_EQ(downloader.GetDownloadError(),
              "report 5 of 512 (data report 5): write timed out after 30 ms");
    EXPECT_EQ(downloader.GetReportsSent(), 4);
}

// The third write is cut short. For Block64 that is data report 2, because report 1 is the start
// report. The expected length of 65 is the report length of the default Block64 device.
TEST_F(DownloadTest, ShortWriteFails) {
    SimulatedInterface setup = SimulatedDeviceOf(DeviceKind::kBlock64);
    setup.shortWrite = 3;
    sim.Add(setup);
    Start();
    EXPECT_FALSE(downloader.Download());
    EXPECT_EQ(downloader.GetDownloadError(),
              "report 3 of 257 (data report 2): wrote 40 of 65 bytes");
}

// Each case gives a report length below what the kind needs, including 0. Each runs on its own
// transport and downloader with no image loaded, and the length check fails before any write,
// leaving progress at 0.
TEST_F(DownloadTest, ReportLengthTooSmallSendsNothing) {
    struct Case {
        DeviceKind kind;
        std::uint16_t length;
        const char* error;
    };
    for (const Case c :
         {Case{DeviceKind::kBlock64, 64,
               "report length 64 is too small for Block64 reports (65 bytes needed)"},
          Case{DeviceKind::kChunk8, 8,
               "report length 8 is too small for Chunk8 reports (9 bytes needed)"},
          Case{DeviceKind::kAddressed32, 33,
               "report length 33 is too small for Addressed32 reports (35 bytes needed)"},
          Case{DeviceKind::kAddressed32B, 34,
               "report length 34 is too small for Addressed32B reports (35 bytes needed)"},
          Case{DeviceKind::kAddressed32, 0,
               "report length 0 is too small for Addressed32 reports (35 bytes needed)"}}) {
        SimulatedTransport local;
        const int device = local.Add(SimulatedDeviceOf(c.kind, c.length));
        CDownloader engine(local);
        ASSERT_TRUE(engine.FindDevice());
        EXPECT_FALSE(engine.Download());
        EXPECT_EQ(engine.GetDownloadError(), c.error);
        EXPECT_EQ(local.State(device).writes, 0) << c.error;
        EXPECT_EQ(engine.GetProgress(), 0);
    }
}

// write is 10 on the tenth write. The stop asked just before it does not cut that write short, so
// exactly 10 writes go out and nothing follows.
TEST_F(DownloadTest, StopRequestEndsBetweenReports) {
    const int device = sim.AddDevice(DeviceKind::kBlock64);
    sim.SetBeforeWrite([&](int write) {
        if (write == 10) downloader.RequestStop();
    });
    Start();
    EXPECT_FALSE(downloader.Download());
    EXPECT_EQ(downloader.GetDownloadError(), "stopped by user: the device holds a partial image");
    EXPECT_EQ(downloader.GetReportsSent(), 10) << "the report being written is finished";
    const SimulatedDeviceState state = sim.State(device);
    EXPECT_EQ(state.writes, 10);
    // The device holds a partial image but its model saw no protocol error.
    EXPECT_FALSE(state.model->HasError());
}

// A stop asked before the download began stops it before its first report, and is used up
// by it: the download after that runs whole.
TEST_F(DownloadTest, AStopAskedBeforeTheDownloadStopsItAndIsUsedUp) {
    const int device = sim.AddDevice(DeviceKind::kAddressed32);
    Start();
    downloader.RequestStop();
    EXPECT_FALSE(downloader.Download());
    // Download returns false here as well, but the status tells a stop apart from a failure.
    EXPECT_EQ(downloader.GetDownloadStatus(), CDownloader::DownloadStatus::kStopped);
    EXPECT_EQ(downloader.GetDownloadError(),
              "stopped before the first report: the device is unchanged");
    EXPECT_EQ(sim.State(device).writes, 0);
    EXPECT_FALSE(downloader.StopRequested());
    EXPECT_TRUE(downloader.Download()) << downloader.GetDownloadError();
    EXPECT_TRUE(sim.State(device).model->Complete());
}

// The second search closes the open device and reopens it, so opens reaches 2. CloseDevice then
// clears the kind, and Download refuses.
TEST_F(DownloadTest, FindDeviceAndCloseDeviceCloseTheDevice) {
    const int device = sim.AddDevice(DeviceKind::kChunk8);
    Start();
    ASSERT_TRUE(sim.State(device).open);
    ASSERT_TRUE(downloader.FindDevice());
    EXPECT_EQ(sim.State(device).opens, 2) << "each search opens it once";
    downloader.CloseDevice();
    EXPECT_FALSE(sim.State(device).open);
    EXPECT_FALSE(downloader.IsDeviceOpen());
    EXPECT_EQ(downloader.GetDeviceKind(), std::nullopt);
    EXPECT_FALSE(downloader.Download());
}

// This downloader shares sim with the fixture's downloader, which never searched. Only the local
// one opens the device, and leaving the block closes it.
TEST_F(DownloadTest, DestructorClosesTheDevice) {
    const int device = sim.AddDevice(DeviceKind::kBlock64);
    {
        CDownloader local(sim);
        local.FindDevice();
        ASSERT_TRUE(sim.State(device).open);
    }
    EXPECT_FALSE(sim.State(device).open);
}

}  // namespace
}  // namespace fwu
