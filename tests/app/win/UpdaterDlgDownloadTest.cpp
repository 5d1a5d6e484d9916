// Downloads from the updater dialog: the outcome boxes, the progress bar, the controls
// locked and restored, the device closed or left open, and the guards while a download runs.
#include <fstream>

#include "MessageBoxes.h"
#include "SystemTrustedKeys.h"
#include "UpdaterDlgFixture.h"

namespace fwu {

// Test names show the kind's name (found by argument-dependent lookup, so in fwu).
void PrintTo(DeviceKind kind, std::ostream* out) { *out << KindName(kind); }

namespace test {
namespace {

constexpr const char* kNoInterfaceTrace = "Request interface data error\n";

const DeviceKindRow& FirstRowOf(DeviceKind kind) {
    for (const DeviceKindRow& row : kDeviceKindTable) {
        if (row.kind == kind) return row;
    }
    throw std::logic_error("kind not in the table");
}

std::wstring FirstLine(const std::wstring& text) { return text.substr(0, text.find(L'\n')); }

TEST_F(UpdaterDlgTest, NoSupportedDeviceSaysCantOpenAndChangesNoControl) {
    sim.AddKeyboard();
    sim.AddMouse();
    Start();
    OpenHex(L"empty.hex", kEndOfFileOnly);
    const std::vector<ControlState> before = Dialog().Controls();
    Dialog().Click(IDOK);
    EXPECT_EQ(FirstLine(Dialog().AnswerMessageBox()), L"Can't open device!");
    ASSERT_TRUE(Dialog().WaitUntilIdle());
    EXPECT_EQ(Dialog().Controls(), before);
    EXPECT_EQ(Dialog().ProgressPosition(), 0);  // nothing was sent: the bar is untouched
    // One failed look-up per row of the device kind table, each ending at the list's end.
    EXPECT_EQ(sim.Traces(), std::vector<std::string>(kDeviceKindTable.size(), kNoInterfaceTrace));
}

class EveryKindTest : public UpdaterDlgTest, public ::testing::WithParamInterface<DeviceKind> {};

TEST_P(EveryKindTest, SuccessFillsTheBarClosesTheDeviceAndRestoresTheControls) {
    const int device = sim.AddDevice(GetParam());
    Start();
    OpenRaw(L"pattern.bin", PatternImage());
    // A control the user could not use before must stay unusable afterwards.
    ::EnableWindow(Dialog().Item(IDC_FILE_NAME), FALSE);
    const std::vector<ControlState> before = Dialog().Controls();

    Dialog().Click(IDOK);
    EXPECT_EQ(Dialog().AnswerMessageBox(), L"Download successful!");
    ASSERT_TRUE(Dialog().WaitUntilIdle());

    EXPECT_EQ(Dialog().ProgressPosition(), 10000);
    EXPECT_EQ(Dialog().Controls(), before);  // hidden buttons hidden, percent label empty
    const SimulatedDeviceState state = sim.State(device);
    EXPECT_FALSE(state.open);
    ASSERT_TRUE(state.model.has_value());
    EXPECT_TRUE(state.model->Complete()) << state.model->Error();
    EXPECT_TRUE(state.model->ReceivedImage() == PatternImage());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryKindTest,
                         ::testing::Values(DeviceKind::kBlock64, DeviceKind::kChunk8,
                                           DeviceKind::kAddressed32, DeviceKind::kAddressed32B));

TEST_F(UpdaterDlgTest, WriteFailureSaysErrorAndLeavesTheDeviceOpenUntilTheNextDownload) {
    const DeviceKindRow& row = FirstRowOf(DeviceKind::kChunk8);
    SimulatedInterface failing;
    failing.vendorId = row.vendorId;
    failing.productId = row.productId;
    failing.model = row.kind;
    failing.failWrite = 5;
    const int device = sim.Add(failing);
    Start();
    OpenRaw(L"pattern.bin", PatternImage());
    const std::vector<ControlState> before = Dialog().Controls();

    Dialog().Click(IDOK);
    const std::wstring text = Dialog().AnswerMessageBox();
    EXPECT_EQ(FirstLine(text), L"Download error!");
    EXPECT_NE(text.find(L"Chunk8 device 1D79:0101"), std::wstring::npos) << text;
    ASSERT_TRUE(Dialog().WaitUntilIdle());
    EXPECT_EQ(Dialog().ProgressPosition(), 10000);
    EXPECT_EQ(Dialog().Controls(), before);
    EXPECT_TRUE(sim.State(device).open);
    const int opensForOneDownload = sim.State(device).opens;

    // The next download starts over on a freshly opened device (write 5 is behind it now).
    Dialog().Click(IDOK);
    EXPECT_EQ(Dialog().AnswerMessageBox(), L"Download successful!");
    ASSERT_TRUE(Dialog().WaitUntilIdle());
    EXPECT_FALSE(sim.State(device).open);
    EXPECT_EQ(sim.State(device).opens, 2 * opensForOneDownload);
}

// The end of a download, in its order: the timer stopped, the bar full and the controls as
// they were, all before the outcome box shows; the box's advice is the dialog's own.
TEST_F(UpdaterDlgTest, TheOutcomeBoxComesAfterTheBarIsFullAndTheControlsAreBack) {
    SimulatedInterface failing = SimulatedDeviceOf(DeviceKind::kAddressed32);
    failing.failWrite = 40;
    sim.Add(failing);
    Start();
    OpenRaw(L"pattern.bin", PatternImage());
    ::EnableWindow(Dialog().Item(IDC_FILE_NAME), FALSE);
    const std::vector<ControlState> before = Dialog().Controls();

    Dialog().Click(IDOK);
    ASSERT_NE(Dialog().WaitForOwnedWindow(ui::ProgramTitle()), nullptr);
    EXPECT_EQ(Dialog().ProgressPosition(), 10000);
    EXPECT_EQ(Dialog().Controls(), before);
    const std::wstring text = Dialog().AnswerMessageBox();
    EXPECT_EQ(FirstLine(text), L"Download error!");
    EXPECT_TRUE(text.ends_with(L"Check the connection and click Download again.")) << text;
    ASSERT_TRUE(Dialog().WaitUntilIdle());
    EXPECT_EQ(Dialog().Controls(), before);
}

// While the worker runs, nothing the user (or a stray message) does starts a second download,
// runs a file command or closes the dialog.
TEST_F(UpdaterDlgTest, RunningDownloadIgnoresDownloadFileCommandsAndClosing) {
    const int device = sim.AddDevice(DeviceKind::kBlock64);
    Start();
    OpenRaw(L"pattern.bin", PatternImage());
    const std::vector<ControlState> before = Dialog().Controls();
    const std::size_t requestsBefore = chooser.Requests().size();
    gate.HoldBefore(100);

    Dialog().Click(IDOK);
    ASSERT_TRUE(gate.WaitUntilHeld());
    ASSERT_TRUE(WaitFor([this] { return AllControlsDisabled(); }));
    // The timer copies the progress to the bar while the download runs.
    EXPECT_TRUE(WaitFor([this] {
        const int position = Dialog().ProgressPosition();
        return position > 0 && position < 10000;
    }));

    Dialog().Click(IDOK);  // a click on the disabled button still arrives on some systems
    Dialog().Send(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Enter
    chooser.Answer(scratch.Write(L"other.hex", kEndOfFileOnly));
    for (int command : {IDC_OPEN_FILE, IDC_OPEN_BIN_FILE, IDC_SAVE_AS_FILE}) {
        Dialog().Send(WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), 0);
    }
    Dialog().Send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // Esc
    Dialog().Send(WM_CLOSE, 0, 0);                                   // close box
    Dialog().Send(WM_SYSCOMMAND, SC_CLOSE, 0);                       // system menu Close
    EXPECT_TRUE(Dialog().IsOpen());
    EXPECT_FALSE(Dialog().HasOwnedWindows());
    EXPECT_EQ(chooser.Requests().size(), requestsBefore);
    EXPECT_EQ(sim.State(device).opens, 1);

    gate.Release();
    EXPECT_EQ(Dialog().AnswerMessageBox(), L"Download successful!");
    ASSERT_TRUE(Dialog().WaitUntilIdle());
    EXPECT_FALSE(Dialog().HasOwnedWindows());  // no second outcome box
    EXPECT_EQ(Dialog().Controls(), before);
    EXPECT_TRUE(sim.State(device).model->Complete());
    EXPECT_TRUE(Dialog().IsOpen());
}

// An administrator's key in the system's trusted-keys folder: the dialog then refuses an
// unsigned file in its "Download error!" box, before any device is looked for.
TEST_F(UpdaterDlgTest, WithAKeyInTheTrustedKeysFolderAnUnsignedFileIsRefused) {
    const std::filesystem::path folder = TrustedKeysFolder();
    ASSERT_FALSE(folder.empty());
    std::filesystem::create_directories(folder);
    const std::filesystem::path key = folder / "dialog-test.pub";
    {
        // A public key only: nothing is signed with it here.
        std::ofstream out(key, std::ios::binary);
        out << "untrusted comment: minisign public key 345819E271F6CE41\nRWRBzvZx4hlYNN8CFsMaAAR0k71ASHi54Y3HLbOArLWyqb7MBfXUkhvM\n";
    }
    TrustSources sources;
    sources.systemFolder = folder;
    TrustPolicy policy = AssembleTrustPolicy(sources).policy;
    std::filesystem::remove(key);
    ASSERT_EQ(policy.keys.size(), 1u);

    const int device = sim.AddDevice(DeviceKind::kChunk8);
    Start(std::move(policy));
    const std::filesystem::path file = OpenHex(L"unsigned.hex", kFourDataBytes);
    Dialog().Click(IDOK);
    const std::wstring box = Dialog().AnswerMessageBox();
    EXPECT_EQ(FirstLine(box), L"Download error!");
    EXPECT_NE(box.find(L"unsigned.hex has no signature"), std::wstring::npos);
    EXPECT_NE(box.find(L"Firmware Update\\trusted-keys"), std::wstring::npos);
    ASSERT_TRUE(Dialog().WaitUntilIdle());
    EXPECT_EQ(sim.State(device).opens, 0);
    EXPECT_EQ(sim.State(device).writes, 0);
}

}  // namespace
}  // namespace test
}  // namespace fwu
