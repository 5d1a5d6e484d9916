// fwu_window_probe: looks at and drives the windows of another program running in the same
// Wine session, for the black-box test of Firmware Update.exe. Output is UTF-8, one
// "name=value" per line; the exit code is 0 when the command's condition was met.
//
//   fwu_window_probe find CAPTION SECONDS      the program's dialog, once it shows
//   fwu_window_probe click CAPTION CONTROL-ID  a click on one of its buttons
//   fwu_window_probe message CAPTION SECONDS   the message box it owns: caption and text
//   fwu_window_probe answer CAPTION            OK pressed on that message box
//   fwu_window_probe syscommand CAPTION CODE   a system-menu command (61536 = Close)
//   fwu_window_probe gone CAPTION SECONDS      no window with that caption is left
#define NOMINMAX
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int needed = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr,
                                             nullptr);
    std::string out(static_cast<std::size_t>(needed), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), needed, nullptr, nullptr);
    return out;
}

std::wstring Wide(const char* text) {
    const int needed = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(needed), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), needed);
    out.resize(out.empty() ? 0 : out.size() - 1);
    return out;
}

std::wstring TextOf(HWND window) {
    wchar_t text[1024] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_NORMAL,
                          5000, &copied);
    return std::wstring(text, copied);
}

bool IsDialog(HWND window) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770" && ::IsWindowVisible(window);
}

struct Search {
    std::wstring caption;
    HWND owner;     // nullptr: unowned top-level windows
    bool anyOwner;  // owned or not
    std::vector<HWND> found;
};

BOOL CALLBACK TakeMatching(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    const bool ownerMatches = search->anyOwner || ::GetWindow(window, GW_OWNER) == search->owner;
    if (IsDialog(window) && ownerMatches && TextOf(window) == search->caption) {
        search->found.push_back(window);
    }
    return TRUE;
}

std::vector<HWND> TopLevel(const std::wstring& caption, HWND owner, bool anyOwner = false) {
    Search search{caption, owner, anyOwner, {}};
    ::EnumWindows(&TakeMatching, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

template <typename Condition>
bool Within(double seconds, Condition condition) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

HWND MainDialog(const std::wstring& caption) {
    const std::vector<HWND> found = TopLevel(caption, nullptr);
    return found.empty() ? nullptr : found.front();
}

HWND OwnedBox(HWND dialog, const std::wstring& caption) {
    const std::vector<HWND> found = TopLevel(caption, dialog);
    return found.empty() ? nullptr : found.front();
}

void Print(const char* name, const std::string& value) {
    std::printf("%s=%s\n", name, value.c_str());
}

int Find(const std::wstring& caption, double seconds) {
    HWND dialog = nullptr;
    if (!Within(seconds, [&] { return (dialog = MainDialog(caption)) != nullptr; })) return 1;
    // (Wine does not answer WM_GETICON from another process: the X window's icon property
    // tells the icons instead.)
    const LONG_PTR exStyle = ::GetWindowLongPtrW(dialog, GWL_EXSTYLE);
    Print("caption", Utf8(TextOf(dialog)));
    Print("taskbar-button", (exStyle & WS_EX_APPWINDOW) != 0 ? "yes" : "no");
    return 0;
}

int Message(const std::wstring& caption, double seconds) {
    HWND box = nullptr;
    const bool shown = Within(seconds, [&] {
        HWND dialog = MainDialog(caption);
        return dialog != nullptr && (box = OwnedBox(dialog, caption)) != nullptr;
    });
    if (!shown) return 1;
    Print("box-caption", Utf8(TextOf(box)));
    Print("box-text", Utf8(TextOf(::GetDlgItem(box, 0xFFFF))));
    return 0;
}

int Answer(const std::wstring& caption) {
    HWND dialog = MainDialog(caption);
    HWND box = dialog ? OwnedBox(dialog, caption) : nullptr;
    if (box == nullptr) return 1;
    ::PostMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return Within(10, [&] { return !::IsWindow(box); }) ? 0 : 1;
}

int Run(const std::string& command, const std::wstring& caption, const char* argument) {
    const double seconds = argument ? std::atof(argument) : 10;
    if (command == "find") return Find(caption, seconds);
    if (command == "message") return Message(caption, seconds);
    if (command == "answer") return Answer(caption);
    if (command == "gone") {
        return Within(seconds, [&] { return TopLevel(caption, nullptr, true).empty(); }) ? 0 : 1;
    }
    HWND dialog = MainDialog(caption);
    if (dialog == nullptr || argument == nullptr) return 1;
    const long value = std::strtol(argument, nullptr, 0);
    if (command == "click") {
        return ::PostMessageW(::GetDlgItem(dialog, static_cast<int>(value)), BM_CLICK, 0, 0) ? 0 : 1;
    }
    if (command == "syscommand") {
        return ::PostMessageW(dialog, WM_SYSCOMMAND, static_cast<WPARAM>(value), 0) ? 0 : 1;
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: fwu_window_probe COMMAND CAPTION [ARGUMENT]\n");
        return 2;
    }
    return Run(argv[1], Wide(argv[2]), argc > 3 ? argv[3] : nullptr);
}
