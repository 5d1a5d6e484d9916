// One smoke test of the system's file dialog behind SystemFileChooser, driven through the
// control ids of Wine's layout (the file-name box 0x47C, the file-type list 0x470); the
// dialog tests use a scripted chooser instead.
#include <gtest/gtest.h>

#include <future>

#include "DialogHarness.h"

namespace fwu::test {
namespace {

constexpr int kFileNameBox = 0x47C;
constexpr int kFileTypeList = 0x470;

BOOL CALLBACK TakeDialog(HWND candidate, LPARAM out) {
    wchar_t name[16] = {};
    ::GetClassNameW(candidate, name, 16);
    if (std::wstring(name) != L"#32770" || !::IsWindowVisible(candidate)) return TRUE;
    *reinterpret_cast<HWND*>(out) = candidate;
    return FALSE;
}

std::wstring ListItem(HWND list, int index) {
    wchar_t text[256] = {};
    ::SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

TEST(SystemFileChooser, ShowsTheFiltersAndAddsTheDefaultExtension) {
    Watchdog watchdog(std::chrono::seconds(60));
    ScratchFolder scratch;
    const auto file = scratch.Write(L"\u56fa\u4ef6 firmware.hex", ":00000001FF\n");

    FileDialogRequest request;
    request.defaultExtension = L"hex";
    request.filter = L"Firmware Update File (*.hex)|*.hex|All files (*.*)|*.*||";
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    std::promise<DWORD> threadId;
    auto chosen = std::async(std::launch::async, [&] {
        threadId.set_value(::GetCurrentThreadId());
        SystemFileChooser chooser;
        return chooser.Choose(nullptr, request);
    });
    const DWORD chooserThread = threadId.get_future().get();

    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        ::EnumThreadWindows(chooserThread, &TakeDialog, reinterpret_cast<LPARAM>(&dialog));
        return dialog != nullptr && ::GetDlgItem(dialog, kFileNameBox) != nullptr;
    }, 20s));
    HWND types = ::GetDlgItem(dialog, kFileTypeList);
    EXPECT_EQ(ListItem(types, 0), L"Firmware Update File (*.hex)");
    EXPECT_EQ(ListItem(types, 1), L"All files (*.*)");

    // Typed without its extension: the chooser adds the default one.
    const std::wstring typed = (scratch.Path() / L"\u56fa\u4ef6 firmware").wstring();
    ::SendMessageW(::GetDlgItem(dialog, kFileNameBox), WM_SETTEXT, 0,
                   reinterpret_cast<LPARAM>(typed.c_str()));
    ::PostMessageW(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    ASSERT_EQ(chosen.wait_for(20s), std::future_status::ready);
    const auto path = chosen.get();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(std::filesystem::equivalent(*path, file)) << path->wstring();
}

}  // namespace
}  // namespace fwu::test
