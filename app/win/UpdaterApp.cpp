#include "UpdaterApp.h"

#include <string>

#include "FileChooser.h"
#include "MessageBoxes.h"
#include "SystemTransport.h"
#include "SystemTrustedKeys.h"
#include "UpdaterDlg.h"

namespace fwu {

namespace {

CTQ415UpdaterApp theApp;

void InitCommonControls() {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_PROGRESS_CLASS;
    ::InitCommonControlsEx(&controls);
}

}  // namespace

BOOL CTQ415UpdaterApp::InitInstance() {
    InitCommonControls();
    std::unique_ptr<HidTransport> transport = MakeSystemTransport();
    if (!transport) {
        ui::ShowError(nullptr, L"This build of the program has no access to HID devices.");
        return FALSE;
    }
    SystemFileChooser chooser;
    CTQ415UpdaterDlg dialog(*transport, chooser);
    // The keys an administrator installed. A source that makes signatures required without
    // giving a key (a folder others may change, a file there that is no key) is named in the
    // refusal's reason.
    dialog.SetTrustPolicy(AssembleTrustPolicy(SystemTrustSources()).policy);
    if (dialog.DoModal() == -1) {
        ui::ShowError(nullptr, L"The program's window could not be created (error " +
                                   std::to_wstring(::GetLastError()) +
                                   L"). Reinstall the program and start it again.");
    }
    return FALSE;
}

}  // namespace fwu

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    fwu::theApp.InitInstance();
    return 0;
}
