// The updater dialog's window handling: start-up, the system menu, painting, the timer.
#include "UpdaterDlg.h"

#include "AboutDlg.h"
#include "DialogDownloadView.h"
#include "resource.h"

namespace fwu {

namespace {

// The dialog's only timer, known by this ID to SetTimer, KillTimer and OnTimer; its 20 ms period
// is the one DownloadView promises.
constexpr UINT_PTR kProgressTimer = 0;
constexpr UINT kProgressPeriodMs = 20;

// LoadImageW here returns an icon the dialog owns and must destroy, unlike the shared one from
// LoadIconW.
HICON LoadSmallIcon() {
    return static_cast<HICON>(::LoadImageW(
        ::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
        ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

}  // namespace

CTQ415UpdaterDlg::CTQ415UpdaterDlg(HidTransport& transport, FileChooser& chooser, HWND parent)
    : CDialog(IDD_UPDATER_DIALOG, parent),
      icon(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))),
      downloader(transport),
      fileChooser(chooser),
      smallIcon(LoadSmallIcon()) {}

CTQ415UpdaterDlg::~CTQ415UpdaterDlg() {
    // The join must come first, because the worker may still be using members and the window.
    worker.Join();
    if (smallIcon != nullptr) ::DestroyIcon(smallIcon);
}

void CTQ415UpdaterDlg::DoDataExchange(ui::DataExchange& exchange) {
    exchange.Control(IDC_PROGRESS, progressBar);
    exchange.Text(IDC_PERCENT, percentText);
    exchange.Text(IDC_FILE_NAME, fileName);
    exchange.Text(IDC_CHECKSUM, checksumText);
}

BOOL CTQ415UpdaterDlg::OnInitDialog() {
    // The base runs first, so the controls are bound and filled before the menu and icons are set.
    CDialog::OnInitDialog();
    AddAboutToSystemMenu();
    HWND window = GetSafeHwnd();
    ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    ::SendMessageW(window, WM_SETICON, ICON_SMALL,
                   reinterpret_cast<LPARAM>(smallIcon != nullptr ? smallIcon : icon));
    return TRUE;
}

void CTQ415UpdaterDlg::AddAboutToSystemMenu() {
    HMENU menu = ::GetSystemMenu(GetSafeHwnd(), FALSE);
    if (menu == nullptr) return;
    wchar_t text[128] = {};
    // If the menu text cannot be loaded, the About entry and its separator are both left out.
    if (::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, text, 128) <= 0) return;
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, text);
}

bool CTQ415UpdaterDlg::OnCommand(int id, int notifyCode) {
    if (notifyCode != BN_CLICKED) return false;
    switch (id) {
    case IDC_OPEN_FILE: OnOpenHexFile(); return true;
    case IDC_OPEN_BIN_FILE: OnOpenBinFile(); return true;
    case IDC_SAVE_AS_FILE: OnSaveAsFile(); return true;
    default: return false;
    }
}

bool CTQ415UpdaterDlg::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
    switch (message) {
    case WM_TIMER: OnTimer(wParam); return true;
    case WM_SYSCOMMAND: return OnSysCommand(static_cast<UINT>(wParam));
    case WM_PAINT: return OnPaint();
    case WM_QUERYDRAGICON:
        // The icon handle is the message's result, which the system draws while the minimised
        // window is dragged.
        result = reinterpret_cast<INT_PTR>(OnQueryDragIcon());
        return true;
    case kDownloadStepMessage: OnDownloadStep(wParam); return true;
    default: return false;
    }
}

void CTQ415UpdaterDlg::OnTimer(UINT_PTR timerId) {
    if (timerId == kProgressTimer) progressBar.SetPos(downloader.GetProgress());
}

bool CTQ415UpdaterDlg::OnSysCommand(UINT command) {
    // The system uses the low four bits of a system command, so they are masked off first; any
    // other command returns false and gets default handling.
    if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
    CAboutDlg about(GetSafeHwnd());
    about.DoModal();
    return true;
}

// Minimised, the dialog draws its icon itself; otherwise the system paints it.
bool CTQ415UpdaterDlg::OnPaint() {
    HWND window = GetSafeHwnd();
    if (!::IsIconic(window)) return false;
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    ::SendMessageW(window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    ::GetClientRect(window, &client);
    // Centres the icon: a 33-pixel client with a 32-pixel icon gives x = (33 - 32 + 1) / 2 = 1.
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    ::DrawIcon(dc, x, y, icon);
    ::EndPaint(window, &paint);
    return true;
}

// Runs on the dialog's thread, which is why the worker sends these steps rather than doing them
// itself; once the timer is set, its ticks reach OnTimer.
void CTQ415UpdaterDlg::OnDownloadStep(WPARAM step) {
    HWND window = GetSafeHwnd();
    switch (step) {
    case kDisableControls: DisableChildren(); break;
    case kRestoreControls: RestoreChildren(); break;
    case kStartProgressTimer: ::SetTimer(window, kProgressTimer, kProgressPeriodMs, nullptr); break;
    case kStopProgressTimer: ::KillTimer(window, kProgressTimer); break;
    default: break;
    }
}

}  // namespace fwu
