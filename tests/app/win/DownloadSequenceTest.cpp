// The download sequence against a recording view: what it does to the window, in which
// order, and when the device is closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DownloadSequence.h"
#include "EngineTestSupport.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

// Records every view call as one string, so a test compares the whole sequence with a single
// vector. It keeps a reference to the downloader, so the downloader must outlive the view.
class RecordingView : public DownloadView {
public:
    explicit RecordingView(const CDownloader& d) : downloader(d) {}

    // Only the text up to the first newline is recorded; text with no newline is kept whole.
    // Whether the device is open is sampled at each message, so the flag reflects the last message
    // shown.
    void ShowMessage(const std::string& text) override {
        calls.push_back("message " + text.substr(0, text.find('\n')));
        deviceOpenDuringMessage = downloader.IsDeviceOpen();
    }
    void DisableControls() override { calls.push_back("disable"); }
    void RestoreControls() override { calls.push_back("restore"); }
    void SetProgressRange(int lower, int upper) override {
        calls.push_back("range " + std::to_string(lower) + " " + std::to_string(upper));
    }
    void SetProgress(int position) override { calls.push_back("bar " + std::to_string(position)); }
    void StartProgressTimer() override { calls.push_back("timer on"); }
    void StopProgressTimer() override { calls.push_back("timer off"); }

    const CDownloader& downloader;
    std::vector<std::string> calls;
    bool deviceOpenDuringMessage = false;
};

using Calls = std::vector<std::string>;

// The view calls of a download that reached the device. Success and write failure share them and
// differ only in the final message. The bar runs over 0..10000, starts at 0 and ends full either
// way.
const Calls kDownloadCalls = {"disable", "range 0 10000", "bar 0", "timer on",
                              "timer off", "bar 10000", "restore"};

// Takes the list by value, so appending never changes kDownloadCalls.
Calls Then(Calls calls, const std::string& last) {
    calls.push_back(last);
    return calls;
}

// With no image loaded, the only call is the message, and the device is never opened. The file
// check therefore comes before any device is looked for.
TEST(DownloadSequence, NothingLoadedOnlySaysSo) {
    SimulatedTransport sim;
    sim.AddDevice(DeviceKind::kBlock64);
    CDownloader downloader(sim);
    RecordingView view(downloader);
    EXPECT_FALSE(RunDownloadSequence(downloader, view));
    EXPECT_EQ(view.calls, Calls{"message You must open a file!"});
    EXPECT_EQ(sim.State(0).opens, 0);
}

// A mouse alone is not a supported device, so nothing is disabled and no progress is set.
TEST(DownloadSequence, NoDeviceOnlySaysSo) {
    SimulatedTransport sim;
    sim.AddMouse();
    CDownloader downloader(sim);
    test::LoadImage(downloader, test::PatternImage());
    RecordingView view(downloader);
    EXPECT_FALSE(RunDownloadSequence(downloader, view));
    EXPECT_EQ(view.calls, Calls{"message Can't open device!"});
}

TEST(DownloadSequence, SuccessClosesTheDeviceOnlyAfterTheMessage) {
    SimulatedTransport sim;
    const int device = sim.AddDevice(DeviceKind::kAddressed32);
    CDownloader downloader(sim);
    test::LoadImage(downloader, test::PatternImage());
    RecordingView view(downloader);
    EXPECT_TRUE(RunDownloadSequence(downloader, view));
    EXPECT_EQ(view.calls, Then(kDownloadCalls, "message Download successful!"));
    // The device was still open while the message showed and closed afterwards, which pins the
    // close after the message.
    EXPECT_TRUE(view.deviceOpenDuringMessage);
    EXPECT_FALSE(sim.State(device).open);
}

TEST(DownloadSequence, FailureNamesTheDeviceAndLeavesItOpen) {
    SimulatedTransport sim;
    SimulatedInterface failing;
    failing.vendorId = 0x0F0D;
    failing.productId = 0x0055;
    failing.failWrite = 3;
    const int device = sim.Add(failing);
    CDownloader downloader(sim);
    test::LoadImage(downloader, test::PatternImage());
    RecordingView view(downloader);
    EXPECT_FALSE(RunDownloadSequence(downloader, view));
    EXPECT_EQ(view.calls, Then(kDownloadCalls, "message Download error!"));
    EXPECT_TRUE(sim.State(device).open);
    const std::string text = DownloadFailedMessage(downloader);
    // rfind with position 0 is a starts-with check. The ids appear as four uppercase hex digits
    // after the kind name.
    EXPECT_EQ(text.rfind("Download error!\n\nBlock64 device 0F0D:0055: ", 0), 0u) << text;
    EXPECT_NE(text.find(downloader.GetDownloadError()), std::string::npos) << text;
}

}  // namespace
}  // namespace fwu
