// The download flow against a recording view: every outcome code, what it does to the view
// and in which order, the dialog's texts, and when the device is closed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DownloadFlow.h"
#include "DownloadMessages.h"
#include "EngineTestSupport.h"
#include "ImageTestFiles.h"
#include "RawImageFile.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

// Each program's own hint; the core's words end with it where they advise a retry.
constexpr std::string_view kRetry = "try again";

// Records the events as lines, and what the device and the simulated interface `watched`
// were when each came.
class RecordingView : public DownloadView {
public:
    // Holds references only: the fixture declares the transport and downloader before the view, so
    // both outlive it.
    RecordingView(const CDownloader& d, const SimulatedTransport& s) : downloader(d), sim(s) {}

    // Takes snapshots at the moment of the call, so a test can prove that the device was already
    // open and that no report had been written yet.
    void Started(const DeviceIdentity& device, int reportsTotal) override {
        calls.push_back("started " + device.path + " " + std::to_string(reportsTotal));
        startedWith = device;
        deviceOpenAtStart = downloader.IsDeviceOpen();
        writesAtStart = sim.State(watched).writes;
    }
    // Only the first line of the message goes into `calls`, which keeps each expected call list
    // short; the full text goes into `message`.
    void Ended(const DownloadOutcome& outcome) override {
        const std::string text = DownloadMessage(outcome, kRetry);
        calls.push_back("ended " + std::string(DownloadCodeName(outcome.code)) + ": " +
                        text.substr(0, text.find('\n')));
        message = text;
        deviceOpenDuringMessage = downloader.IsDeviceOpen();
    }

    const CDownloader& downloader;
    const SimulatedTransport& sim;
    // Index of the simulated interface whose write count Started records; it is 0 unless a test
    // points it at another.
    int watched = 0;
    std::vector<std::string> calls;
    std::string message;
    DeviceIdentity startedWith;
    bool deviceOpenAtStart = false;
    // -1 until Started runs, so a Started that never came is told apart from one that came before
    // any write.
    int writesAtStart = -1;
    bool deviceOpenDuringMessage = false;
};

using Calls = std::vector<std::string>;

// Member order matters: the downloader is built on `sim` and the view on both, so their
// declaration order is also their construction order.
class DownloadFlowTest : public testing::Test {
protected:
    // Loads the pattern image on every call, so a test that calls Run twice flashes the same image
    // again.
    DownloadOutcome Run(const DownloadRequest& request = {}) {
        test::LoadImage(downloader, test::PatternImage());
        return RunDownloadFlow(downloader, view, request);
    }

    SimulatedTransport sim;
    CDownloader downloader{sim};
    RecordingView view{downloader, sim};
};

TEST_F(DownloadFlowTest, NothingLoadedOnlySaysSo) {
    sim.AddDevice(DeviceKind::kBlock64);
    // The flow runs without any image loaded; Ended alone is recorded, and the open count stays 0
    // because no device is searched for.
    const DownloadOutcome outcome = RunDownloadFlow(downloader, view);
    EXPECT_EQ(outcome.code, DownloadCode::kNoFile);
    EXPECT_EQ(view.calls, Calls{"ended no_file: You must open a file!"});
    EXPECT_EQ(view.message, "You must open a file!");
    EXPECT_EQ(sim.State(0).opens, 0);
}

TEST_F(DownloadFlowTest, NoDeviceOnlySaysSo) {
    sim.AddMouse();
    // Only a mouse is attached, so nothing supported is found; the message's advice ends with the
    // view's "try again" hint.
    const DownloadOutcome outcome = Run();
    EXPECT_EQ(outcome.code, DownloadCode::kNoDevice);
    EXPECT_EQ(outcome.reason, "no supported device is attached");
    EXPECT_EQ(view.calls, Calls{"ended no_device: Can't open device!"});
    EXPECT_EQ(view.message,
              "Can't open device!\n\nNo supported device is connected, or another program is "
              "using it. Connect the device and try again.");
}

TEST_F(DownloadFlowTest, PresentButUnopenableIsCannotOpenWithTheSystemsReason) {
    SimulatedInterface locked = SimulatedDeviceOf(DeviceKind::kChunk8);
    locked.path = "node7";
    locked.canOpen = false;
    locked.openError = "Permission denied";
    locked.serialNumber = "C8-1";
    sim.Add(locked);
    // The locked unit is still found, so the outcome names it by path, serial number and kind and
    // carries the system's own reason text.
    const DownloadOutcome outcome = Run();
    EXPECT_EQ(outcome.code, DownloadCode::kCannotOpen);
    EXPECT_EQ(outcome.reason, "Permission denied");
    EXPECT_EQ(outcome.device.path, "node7");
    EXPECT_EQ(outcome.device.serialNumber, "C8-1");
    EXPECT_EQ(outcome.device.kind, DeviceKind::kChunk8);
    EXPECT_EQ(view.calls, Calls{"ended cannot_open: Can't open device!"});
}

TEST_F(DownloadFlowTest, SuccessClosesTheDeviceOnlyAfterTheMessage) {
    SimulatedInterface unit = SimulatedDeviceOf(DeviceKind::kAddressed32);
    unit.serialNumber = "A32-9";
    unit.usbPort = "1-4";
    const int device = sim.Add(unit);
    // The pattern image gives 512 reports on an Addressed32 device; Ended runs while the device is
    // still open, and only afterwards is it closed.
    const DownloadOutcome outcome = Run();
    EXPECT_EQ(outcome.code, DownloadCode::kSent);
    EXPECT_EQ(view.calls, (Calls{"started sim:0 512", "ended ok: Download successful!"}));
    EXPECT_EQ(view.message, "Download successful!");
    EXPECT_TRUE(view.deviceOpenDuringMessage);
    EXPECT_FALSE(sim.State(device).open);
    EXPECT_EQ(outcome.reportsSent, 512);
    EXPECT_EQ(outcome.reportsTotal, 512);
    EXPECT_EQ(outcome.device.serialNumber, "A32-9");
    EXPECT_EQ(outcome.device.usbPort, "1-4");
    EXPECT_EQ(outcome.reason, "");
}

TEST_F(DownloadFlowTest, FailureNamesTheDeviceAndLeavesItOpen) {
    SimulatedInterface failing = SimulatedDeviceOf(DeviceKind::kBlock64);
    failing.failWrite = 3;
    const int device = sim.Add(failing);
    // failWrite 3 lets writes 1 and 2 through, so reportsSent is 2 of 257; the message names
    // report 3 and data report 2, and the device is left open.
    const DownloadOutcome outcome = Run();
    EXPECT_EQ(outcome.code, DownloadCode::kFailed);
    EXPECT_EQ(view.calls, (Calls{"started sim:0 257", "ended error: Download error!"}));
    EXPECT_TRUE(sim.State(device).open);
    EXPECT_EQ(outcome.reportsSent, 2);
    EXPECT_EQ(outcome.reportsTotal, 257);
    EXPECT_EQ(view.message,
              "Download error!\n\nBlock64 device 0F0D:0055: report 3 of 257 (data report 2): "
              "I/O error (simulated)\n\nThe device did not receive the whole firmware. Check "
              "the connection and try again.");
}

TEST_F(DownloadFlowTest, StopBetweenReportsIsItsOwnOutcome) {
    sim.AddDevice(DeviceKind::kChunk8);
    // Writes are counted from 1; the stop asked just before write 10 still ends with 10 reports
    // sent, so the write already under way completes and the flow stops between reports.
    sim.SetBeforeWrite([this](int write) {
        if (write == 10) downloader.RequestStop();
    });
    const DownloadOutcome outcome = Run();
    EXPECT_EQ(outcome.code, DownloadCode::kStopped);
    EXPECT_EQ(outcome.reportsSent, 10);
    EXPECT_EQ(outcome.reason, "stopped by user: the device holds a partial image");
    EXPECT_EQ(view.calls, (Calls{"started sim:0 2049", "ended interrupted: Download error!"}));
}

// A HEX file that ends without its end-of-file record loads, but is never flashed: the
// device is not even looked for, and the message names the file and its last line.
TEST_F(DownloadFlowTest, AFileWithoutItsEndRecordIsRefused) {
    // Two data records and no end record: the load succeeds, but the flow refuses the image before
    // it opens any device.
    const int device = sim.AddDevice(DeviceKind::kBlock64);
    test::TempDir dir;
    test::WriteFile(dir / "cut.hex", test::HexRecord(0, 0, {1, 2, 3}) + "\n" +
                                         test::HexRecord(0, 3, {4}) + "\n");
    ASSERT_TRUE(downloader.LoadHexFile(dir / "cut.hex"));
    const DownloadOutcome outcome = RunDownloadFlow(downloader, view);
    EXPECT_EQ(outcome.code, DownloadCode::kNoEndRecord);
    EXPECT_EQ(DownloadCodeName(outcome.code), "no_end_record");
    EXPECT_EQ(sim.State(device).opens, 0);
    EXPECT_EQ(view.calls, Calls{"ended no_end_record: Download error!"});
    const std::string name = DisplayName(dir / "cut.hex");
    EXPECT_EQ(view.message, "Download error!\n\n" + name +
                                " ends at line 2 (\":0100030004F8\") without an end-of-file "
                                "record: it may be cut short; nothing was flashed.\n\nCopy or "
                                "download the file again, and open it again.");
    // A later load that fails leaves the image, and the refusal, as they were.
    EXPECT_FALSE(downloader.LoadHexFile(dir / "missing.hex"));
    EXPECT_EQ(RunDownloadFlow(downloader, view).code, DownloadCode::kNoEndRecord);
}

// Asked while the caller still waited for the device: the device is not even opened.
TEST_F(DownloadFlowTest, AStopAskedBeforeTheFlowLeavesTheDeviceUntouched) {
    SimulatedInterface unit = SimulatedDeviceOf(DeviceKind::kChunk8);
    unit.path = "unit";
    const int device = sim.Add(unit);
    // The stop is asked before the flow starts, so the flow ends before it opens the device and
    // reports 0 reports sent.
    downloader.RequestStop();
    DownloadRequest request;
    request.devicePath = "unit";
    const DownloadOutcome outcome = Run(request);
    EXPECT_EQ(outcome.code, DownloadCode::kStopped);
    EXPECT_EQ(outcome.reportsSent, 0);
    EXPECT_EQ(outcome.device.path, request.devicePath);
    EXPECT_EQ(outcome.reason, "stopped before the first report: the device is unchanged");
    EXPECT_EQ(sim.State(device).opens, 0);
    EXPECT_EQ(view.calls, Calls{"ended interrupted: Download error!"});
    // The second run flashes normally, so the pending stop was used up by the first run.
    EXPECT_EQ(Run(request).code, DownloadCode::kSent) << "the stop was used up";
}

TEST_F(DownloadFlowTest, ChosenDeviceIsTakenWhateverTheTableOrder) {
    sim.AddDevice(DeviceKind::kBlock64);
    SimulatedInterface second = SimulatedDeviceOf(DeviceKind::kChunk8);
    second.path = "second";
    sim.Add(second);
    DownloadRequest request;
    // The path names the second interface, so all 2049 Chunk8 reports go to it and the Block64
    // interface listed first receives none.
    request.devicePath = "second";
    const DownloadOutcome outcome = Run(request);
    EXPECT_EQ(outcome.code, DownloadCode::kSent);
    EXPECT_EQ(outcome.device.path, "second");
    EXPECT_EQ(sim.State(0).writes, 0);
    EXPECT_EQ(sim.State(1).writes, 2049);
}

TEST_F(DownloadFlowTest, ChosenDeviceThatIsAbsentOrNotOursIsNotFlashed) {
    sim.AddKeyboard();
    DownloadRequest absent;
    absent.devicePath = "gone";
    EXPECT_EQ(Run(absent).code, DownloadCode::kNoDevice);
    DownloadRequest keyboard;
    // The keyboard's own path is found but refused as kCannotOpen with a reason, unlike the absent
    // path, which gives kNoDevice.
    keyboard.devicePath = "sim:0";
    const DownloadOutcome notOurs = Run(keyboard);
    EXPECT_EQ(notOurs.code, DownloadCode::kCannotOpen);
    EXPECT_EQ(notOurs.reason, "it is not one of the supported devices");
    EXPECT_EQ(sim.State(0).writes, 0);
}

TEST_F(DownloadFlowTest, WhatTheDeviceGotWrongTurnsSentIntoFailed) {
    const int device = sim.AddDevice(DeviceKind::kBlock64);
    DownloadRequest request;
    // A check that returns text reports a wrong result from the device; it turns a complete send
    // into kFailed with that text as the reason, and the device stays open as after a write
    // failure.
    request.checkReceived = [](const DeviceIdentity&) -> std::optional<std::string> {
        return "the device's image differs";
    };
    const DownloadOutcome outcome = Run(request);
    EXPECT_EQ(outcome.code, DownloadCode::kFailed);
    EXPECT_EQ(outcome.reason, "the device's image differs");
    EXPECT_TRUE(sim.State(device).open);
}

// Started comes once the device is open and before its first report, naming the device and
// how many reports it is to get; Ended comes once, last, with the outcome.
TEST_F(DownloadFlowTest, StartedNamesTheDeviceAndTheTotalBeforeTheFirstReport) {
    sim.AddKeyboard();
    SimulatedInterface unit = SimulatedDeviceOf(DeviceKind::kBlock64);
    unit.path = "unit";
    unit.serialNumber = "B64-2";
    unit.usbPort = "3-1.2";
    // The keyboard takes index 0, so the unit gets index 1 and the view watches that one;
    // writesAtStart of 0 proves that Started came before the first write.
    view.watched = sim.Add(unit);
    DownloadRequest request;
    request.devicePath = "unit";
    const DownloadOutcome outcome = Run(request);
    EXPECT_EQ(view.calls, (Calls{"started unit 257", "ended ok: Download successful!"}));
    EXPECT_EQ(view.writesAtStart, 0);
    EXPECT_TRUE(view.deviceOpenAtStart);
    EXPECT_EQ(view.startedWith.kind, DeviceKind::kBlock64);
    EXPECT_EQ(view.startedWith.serialNumber, "B64-2");
    EXPECT_EQ(view.startedWith.usbPort, "3-1.2");
    EXPECT_EQ(view.startedWith.reportLength, 65);
    EXPECT_EQ(view.startedWith.path, outcome.device.path);
    EXPECT_EQ(outcome.reportsSent, 257);
}

// A download that fails on its first report was still started: the view must unlock.
TEST_F(DownloadFlowTest, AFailureAtTheFirstReportWasStarted) {
    SimulatedInterface failing = SimulatedDeviceOf(DeviceKind::kChunk8);
    // The first write fails, so nothing is sent, yet Started was recorded, which lets the view
    // undo what Started did.
    failing.failWrite = 1;
    sim.Add(failing);
    EXPECT_EQ(Run().reportsSent, 0);
    EXPECT_EQ(view.calls, (Calls{"started sim:0 2049", "ended error: Download error!"}));
}

// What the device got wrong is found before Ended, which then tells it.
TEST_F(DownloadFlowTest, EndedTellsWhatTheDeviceGotWrong) {
    sim.AddDevice(DeviceKind::kAddressed32);
    DownloadRequest request;
    // The call list ends with error, not ok: the check ran before Ended, and the device was still
    // open while the message was shown.
    request.checkReceived = [](const DeviceIdentity&) -> std::optional<std::string> {
        return "the device's image differs";
    };
    Run(request);
    EXPECT_EQ(view.calls, (Calls{"started sim:0 512", "ended error: Download error!"}));
    EXPECT_TRUE(view.deviceOpenDuringMessage);
}

// The station's units show nothing until they end: the flow without a view does the same.
TEST_F(DownloadFlowTest, WithoutAViewTheFlowIsTheSame) {
    const int device = sim.AddDevice(DeviceKind::kChunk8);
    test::LoadImage(downloader, test::PatternImage());
    // The overload without a view gives the same outcome and still closes the device after a
    // successful send.
    const DownloadOutcome outcome = RunDownloadFlow(downloader);
    EXPECT_EQ(outcome.code, DownloadCode::kSent);
    EXPECT_EQ(outcome.reportsSent, 2049);
    EXPECT_FALSE(sim.State(device).open);
    DownloadRequest absent;
    absent.devicePath = "gone";
    // The overload without a view also takes a request; an absent path still gives kNoDevice.
    EXPECT_EQ(RunDownloadFlow(downloader, absent).code, DownloadCode::kNoDevice);
}

// The core's words name no button or option: where they advise a retry, they end with the
// program's own hint.
TEST(DownloadMessage, EndsWithTheViewsHintAndNamesNoButton) {
    struct Case {
        DownloadCode code;
        bool advisesRetry;
    };
    const std::vector<Case> cases = {
        {DownloadCode::kNoFile, false},      {DownloadCode::kNoDevice, true},
        {DownloadCode::kCannotOpen, true},   {DownloadCode::kSent, false},
        {DownloadCode::kFailed, true},       {DownloadCode::kStopped, true},
        {DownloadCode::kNoEndRecord, false}, {DownloadCode::kUntrusted, false},
        {DownloadCode::kWrongDevice, false}};
    for (const Case& c : cases) {
        DownloadOutcome outcome;
        outcome.code = c.code;
        outcome.reason = "why";
        // "HINT" stands in for a program's hint; the check below compares the last five characters
        // with "HINT.", so the hint must close the text, followed by a full stop.
        const std::string detail = DetailOf(outcome, "HINT");
        // The detail text must not contain the word Download or click, for every code.
        EXPECT_EQ(detail.find("Download"), std::string::npos) << detail;
        EXPECT_EQ(detail.find("click"), std::string::npos) << detail;
        const bool endsWithHint =
            detail.size() >= 5 && detail.compare(detail.size() - 5, 5, "HINT.") == 0;
        EXPECT_EQ(endsWithHint, c.advisesRetry) << detail;
    }
}

// What the system said travels from the transport into the outcome as a code, whatever
// its words; an outcome with no system error behind it is named by its own code.
TEST_F(DownloadFlowTest, TheOutcomeCarriesWhatTheSystemSaidAsACode) {
    struct Case {
        const char* name;
        void (*fault)(SimulatedInterface&);
        DownloadCode code;
        SystemErrorCode systemError;
        std::string_view reasonCode;
    };
    const Case cases[] = {
        {"sent", [](SimulatedInterface&) {}, DownloadCode::kSent, SystemErrorCode::kNone, ""},
        {"refused in German",
         [](SimulatedInterface& unit) {
             unit.canOpen = false;
             unit.openError = "Keine Berechtigung";
             unit.openErrorCode = SystemErrorCode::kPermission;
         },
         DownloadCode::kCannotOpen, SystemErrorCode::kPermission, "permission_denied"},
        {"held by another program",
         [](SimulatedInterface& unit) {
             unit.canOpen = false;
             unit.openErrorCode = SystemErrorCode::kBusy;
         },
         DownloadCode::kCannotOpen, SystemErrorCode::kBusy, "busy"},
        {"unplugged", [](SimulatedInterface& unit) { unit.vanishAfter = 5; },
         DownloadCode::kFailed, SystemErrorCode::kGone, "gone"},
        {"stalled", [](SimulatedInterface& unit) { unit.stallWrite = 2; },
         DownloadCode::kFailed, SystemErrorCode::kTimeout, "timeout"},
        {"write error", [](SimulatedInterface& unit) { unit.failWrite = 3; },
         DownloadCode::kFailed, SystemErrorCode::kOther, "system_error"},
        {"short write", [](SimulatedInterface& unit) { unit.shortWrite = 1; },
         DownloadCode::kFailed, SystemErrorCode::kOther, "system_error"},
        {"not ours", [](SimulatedInterface& unit) { unit.productId = 0x7777; },
         DownloadCode::kNoDevice, SystemErrorCode::kNone, "no_device"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case gets its own transport and downloader, so a fault set up for one case cannot
        // leak into the next.
        SimulatedTransport transport;
        SimulatedInterface unit = SimulatedDeviceOf(DeviceKind::kBlock64);
        each.fault(unit);
        transport.Add(unit);
        CDownloader flashing(transport);
        // A 20 ms write timeout makes the stalled case end quickly as kTimeout instead of waiting
        // out a long default.
        flashing.SetWriteTimeout(std::chrono::milliseconds(20));
        test::LoadImage(flashing, test::PatternImage());
        const DownloadOutcome outcome = RunDownloadFlow(flashing);
        EXPECT_EQ(outcome.code, each.code) << outcome.reason;
        EXPECT_EQ(outcome.systemError, each.systemError);
        // The German text in the permission case still maps to permission_denied: the code, not
        // the wording, decides the name.
        EXPECT_EQ(ReasonCodeName(outcome), each.reasonCode);
    }
}

TEST_F(DownloadFlowTest, WhatTheDeviceGotWrongIsNoSystemError) {
    sim.AddDevice(DeviceKind::kBlock64);
    DownloadRequest request;
    request.checkReceived = [](const DeviceIdentity&) -> std::optional<std::string> {
        return "the device's image differs";
    };
    const DownloadOutcome outcome = Run(request);
    // A wrong result from the device has no system error behind it, so the reason code falls back
    // to the download code's own name, "error".
    EXPECT_EQ(outcome.systemError, SystemErrorCode::kNone);
    EXPECT_EQ(ReasonCodeName(outcome), "error");
    DownloadRequest absent;
    absent.devicePath = "gone";
    // An absent device likewise has no system error and is named by its download code, no_device.
    EXPECT_EQ(ReasonCodeName(Run(absent)), "no_device");
}

TEST(SystemErrorCodeName, EveryCodeHasItsOneSpelling) {
    const std::vector<std::pair<SystemErrorCode, std::string_view>> names = {
        {SystemErrorCode::kNone, ""},
        {SystemErrorCode::kPermission, "permission_denied"},
        {SystemErrorCode::kBusy, "busy"},
        {SystemErrorCode::kGone, "gone"},
        {SystemErrorCode::kTimeout, "timeout"},
        {SystemErrorCode::kNoSuchFile, "no_such_file"},
        {SystemErrorCode::kOther, "system_error"}};
    // kNone is spelled as an empty string, which is the reason code the sent case expects.
    for (const auto& [code, name] : names) EXPECT_EQ(SystemErrorCodeName(code), name);
}

TEST(DownloadCodeName, EveryCodeHasItsOneSpelling) {
    const std::vector<std::pair<DownloadCode, std::string_view>> names = {
        {DownloadCode::kNoFile, "no_file"},         {DownloadCode::kNoDevice, "no_device"},
        {DownloadCode::kCannotOpen, "cannot_open"}, {DownloadCode::kSent, "ok"},
        {DownloadCode::kFailed, "error"},           {DownloadCode::kStopped, "interrupted"},
        {DownloadCode::kUntrusted, "untrusted"},    {DownloadCode::kWrongDevice, "wrong_device"}};
    // A successful send is spelled ok and a stopped one interrupted, the same spellings that
    // RecordingView writes into its call lines.
    for (const auto& [code, name] : names) EXPECT_EQ(DownloadCodeName(code), name);
}

}  // namespace
}  // namespace fwu
