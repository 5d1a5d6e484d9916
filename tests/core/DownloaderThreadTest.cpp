// A download on a worker thread while another thread watches it, as the dialog and the
// command-line tool do. Meant for the ThreadSanitizer build, where any unsynchronised access
// between the two threads fails the test.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Downloader.h"
#include "EngineTestSupport.h"
#include "ReportFraming.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

using namespace std::chrono_literals;

// Runs FindDevice + Download on its own thread; joined on destruction.
class Worker {
public:
    explicit Worker(CDownloader& downloader_) : downloader(downloader_) {
        thread = std::thread([this] {
            downloader.FindDevice();
            result = downloader.Download();
            done.store(true);
        });
    }
    ~Worker() { Join(); }
    bool Done() const { return done.load(); }
    bool Join() {
        if (thread.joinable()) thread.join();
        return result;
    }

private:
    CDownloader& downloader;
    std::thread thread;
    std::atomic<bool> done{false};
    bool result = false;
};

class DownloadThreadTest : public testing::Test {
protected:
    void SetUp() override {
        SimulatedInterface setup;
        setup.vendorId = 0x1D79;
        setup.productId = 0x0101;
        setup.outputReportByteLength = 9;
        setup.model = DeviceKind::kChunk8;
        setup.pacing = 100us;  // long enough for the watcher to see the download move
        device = sim.Add(setup);
        test::LoadImage(downloader, test::PatternImage());
    }

    // Polls every few milliseconds until the worker ends (or a generous bound passes, when
    // the download is stopped so that the test cannot hang); calls `look` with each sample.
    template <typename Look>
    void Watch(Worker& worker, Look look) {
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        while (!worker.Done()) {
            if (std::chrono::steady_clock::now() > giveUp) {
                downloader.RequestStop();
                ADD_FAILURE() << "the download did not end in time";
                break;
            }
            look(downloader.GetProgress(), downloader.GetReportsSent());
            std::this_thread::sleep_for(3ms);
        }
    }

    SimulatedTransport sim;
    CDownloader downloader{sim};
    int device = 0;
};

TEST_F(DownloadThreadTest, ProgressPolledFromAnotherThreadOnlyGrows) {
    Worker worker(downloader);
    int lastProgress = 0;
    int lastSent = 0;
    int samples = 0;
    Watch(worker, [&](int progress, int sent) {
        EXPECT_GE(progress, lastProgress);
        EXPECT_LE(progress, 10'000);
        EXPECT_GE(sent, lastSent);
        lastProgress = progress;
        lastSent = sent;
        ++samples;
        (void)sim.State(device).model->ReportsReceived();
    });
    ASSERT_TRUE(worker.Join()) << downloader.GetDownloadError();
    EXPECT_GT(samples, 0);
    EXPECT_EQ(downloader.GetProgress(), 10'000);
    EXPECT_TRUE(sim.State(device).model->Complete());
}

TEST_F(DownloadThreadTest, StopFromAnotherThreadEndsBetweenReports) {
    Worker worker(downloader);
    bool stopped = false;
    Watch(worker, [&](int, int sent) {
        if (!stopped && sent > 50) {
            downloader.RequestStop();
            stopped = true;
        }
    });
    EXPECT_FALSE(worker.Join());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(downloader.GetDownloadError(), "stopped by user: the device holds a partial image");
    const SimulatedDeviceState state = sim.State(device);
    EXPECT_LT(downloader.GetReportsSent(), ReportCount(DeviceKind::kChunk8));
    EXPECT_EQ(state.model->ReportsReceived(), downloader.GetReportsSent());
    EXPECT_FALSE(state.model->HasError());
}

}  // namespace
}  // namespace fwu
