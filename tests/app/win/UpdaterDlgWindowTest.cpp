// The updater dialog as it starts: its fields, hidden buttons, icons, system menu and About
// box, and Download with nothing loaded.
#include "UpdaterDlgFixture.h"

namespace fwu::test {
namespace {

std::wstring MenuText(HMENU menu, int position) {
    wchar_t text[128] = {};
    ::GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

// Checks the dialog's first state: its caption, empty fields, which buttons show and which stay
// hidden, every control enabled, and OK as the default button.
TEST_F(UpdaterDlgTest, StartsWithEmptyFieldsAndOnlyItsVisibleButtons) {
    Start();
    DialogHarness& dialog = Dialog();
    wchar_t caption[64] = {};
    ::GetWindowTextW(dialog.Window(), caption, 64);
    EXPECT_EQ(std::wstring(caption), L"Firmware Update");
    // The members are pushed into the controls: "0000" and "0%" of the template are gone.
    EXPECT_EQ(dialog.Text(IDC_FILE_NAME), L"");
    EXPECT_EQ(dialog.Text(IDC_CHECKSUM), L"");
    EXPECT_EQ(dialog.Text(IDC_PERCENT), L"");
    for (int hidden : {IDCANCEL, IDC_OPEN_BIN_FILE, IDC_SAVE_AS_FILE}) {
        EXPECT_FALSE(::IsWindowVisible(dialog.Item(hidden))) << hidden;
    }
    for (int shown : {IDOK, IDC_OPEN_FILE, IDC_FILE_NAME, IDC_CHECKSUM, IDC_PROGRESS}) {
        EXPECT_TRUE(::IsWindowVisible(dialog.Item(shown))) << shown;
    }
    for (const ControlState& control : dialog.Controls()) EXPECT_TRUE(control.enabled);
    // DM_GETDEFID puts the default button's ID in the low word and a flag in the high word, so
    // only LOWORD is compared; the 5-second timeout turns a hung dialog into a failed check
    // instead of a stuck test.
    DWORD_PTR defaultId = 0;
    ::SendMessageTimeoutW(dialog.Window(), DM_GETDEFID, 0, 0, SMTO_NORMAL, 5000, &defaultId);
    EXPECT_EQ(LOWORD(defaultId), IDOK);
}

// The drag icon must be the same handle as the big icon, not just any icon, and both sizes must be
// set.
TEST_F(UpdaterDlgTest, CarriesTheProgramIconBigAndSmall) {
    Start();
    HWND window = Dialog().Window();
    DWORD_PTR big = 0;
    DWORD_PTR small = 0;
    DWORD_PTR dragged = 0;
    ::SendMessageTimeoutW(window, WM_GETICON, ICON_BIG, 0, SMTO_NORMAL, 5000, &big);
    ::SendMessageTimeoutW(window, WM_GETICON, ICON_SMALL, 0, SMTO_NORMAL, 5000, &small);
    ::SendMessageTimeoutW(window, WM_QUERYDRAGICON, 0, 0, SMTO_NORMAL, 5000, &dragged);
    EXPECT_NE(big, 0u);
    EXPECT_NE(small, 0u);
    EXPECT_EQ(dragged, big);
}

TEST_F(UpdaterDlgTest, SystemMenuEndsWithSeparatorAndAbout) {
    Start();
    HMENU menu = ::GetSystemMenu(Dialog().Window(), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    // MIIM_FTYPE asks only for the item type; fType is a set of flags, so the separator bit is
    // tested with & rather than compared as a whole.
    MENUITEMINFOW separator{};
    separator.cbSize = sizeof separator;
    separator.fMask = MIIM_FTYPE;
    ASSERT_TRUE(::GetMenuItemInfoW(menu, static_cast<UINT>(count - 2), TRUE, &separator));
    EXPECT_TRUE(separator.fType & MFT_SEPARATOR);
    EXPECT_EQ(MenuText(menu, count - 1), L"About Firmware Update(&A)...");
    EXPECT_EQ(::GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
}

TEST_F(UpdaterDlgTest, AboutBoxShowsFromTheSystemMenuAndReturns) {
    Start();
    DialogHarness& dialog = Dialog();
    dialog.Post(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
    // The About box is looked up by its caption among the dialog's owned windows; nullptr means it
    // never appeared.
    HWND about = dialog.WaitForOwnedWindow(L"About Firmware Update");
    ASSERT_NE(about, nullptr);
    bool hasIcon = false;
    bool hasName = false;
    // Scans every child of the box: one must answer STM_GETICON with a nonzero icon, and one must
    // read exactly the name and version text.
    for (HWND child = ::GetWindow(about, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        DWORD_PTR icon = 0;
        ::SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_NORMAL, 5000, &icon);
        hasIcon = hasIcon || icon != 0;
        wchar_t text[64] = {};
        ::GetWindowTextW(child, text, 64);
        hasName = hasName || std::wstring(text) == L"Firmware Update 1.0";
    }
    EXPECT_TRUE(hasIcon);
    EXPECT_TRUE(hasName);
    ASSERT_NE(::GetDlgItem(about, IDOK), nullptr);
    ::PostMessageW(::GetDlgItem(about, IDOK), BM_CLICK, 0, 0);
    // Clicking OK must destroy the box while the main dialog stays open with no owned window left
    // behind.
    EXPECT_TRUE(WaitFor([about] { return !::IsWindow(about); }));
    EXPECT_TRUE(dialog.IsOpen());
    EXPECT_FALSE(dialog.HasOwnedWindows());
}

TEST_F(UpdaterDlgTest, DownloadWithNothingLoadedSaysSoAndChangesNoControl) {
    sim.AddDevice(DeviceKind::kBlock64);
    Start();
    DialogHarness& dialog = Dialog();
    // A snapshot of every control's state, so the comparison below proves that the refused
    // download changed nothing.
    const std::vector<ControlState> before = dialog.Controls();
    dialog.Click(IDOK);
    EXPECT_EQ(dialog.AnswerMessageBox(), L"You must open a file!");
    ASSERT_TRUE(dialog.WaitUntilIdle());
    EXPECT_EQ(dialog.Controls(), before);
    EXPECT_EQ(sim.State(0).opens, 0);  // no device was looked for
}

TEST_F(UpdaterDlgTest, EnterInTheFileNameFieldStartsADownload) {
    Start();
    DialogHarness& dialog = Dialog();
    ::PostMessageW(dialog.Item(IDC_FILE_NAME), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(dialog.AnswerMessageBox(), L"You must open a file!");
}

}  // namespace
}  // namespace fwu::test
