// The updater dialog's file commands: open an Intel HEX file, open or save a raw image.
#include <cstdio>

#include "MessageBoxes.h"
#include "Text.h"
#include "UpdaterDlg.h"

namespace fwu {

namespace {

constexpr const wchar_t* kHexFilter = L"Firmware Update File (*.hex)|*.hex|All files (*.*)|*.*||";
constexpr const wchar_t* kBinFilter =
    L"TQ415 Firmware Update File (*.bin)|*.bin|All files (*.*)|*.*||";

// Keeps the low 16 bits and prints them as four uppercase hex digits, zero padded: 0x1A2B3 gives
// "A2B3", and -1 gives "FFFF". Eight wide characters hold the four digits and the terminator.
std::wstring FormatChecksum(int checksum) {
    wchar_t text[8];
    std::swprintf(text, 8, L"%.4X", static_cast<unsigned>(checksum) & 0xFFFFu);
    return text;
}

}  // namespace

// Opens the chooser on the name the dialog currently shows. An empty result means no file was
// chosen, and every caller then returns without touching the dialog.
std::optional<std::filesystem::path> CTQ415UpdaterDlg::ChooseFile(const wchar_t* extension,
                                                                  const wchar_t* filter) {
    FileDialogRequest request;
    request.defaultExtension = extension;
    request.initialName = fileName;
    request.filter = filter;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    return fileChooser.Choose(GetSafeHwnd(), request);
}

void CTQ415UpdaterDlg::OnOpenHexFile() {
    // The worker reads the downloader's image, so loading a new one is refused until the worker
    // has finished.
    if (worker.IsBusy()) return;  // the image is being sent
    const auto path = ChooseFile(L"hex", kHexFilter);
    if (!path) return;
    // On failure, fileName and checksumText are left as they were, so the dialog still shows the
    // file loaded before.
    if (!downloader.LoadHexFile(*path)) {
        ShowFileError(L"The firmware file could not be opened.",
                      L"The firmware loaded before is unchanged.");
        return;
    }
    ShowLoadedFile(*path);
}

void CTQ415UpdaterDlg::OnOpenBinFile() {
    if (worker.IsBusy()) return;
    const auto path = ChooseFile(L"bin", kBinFilter);
    if (!path) return;
    if (!downloader.LoadBinFile(*path)) {
        ShowFileError(L"The firmware image could not be opened.",
                      L"The firmware loaded before is unchanged.");
        return;
    }
    ShowLoadedFile(*path);
}

void CTQ415UpdaterDlg::OnSaveAsFile() {
    if (worker.IsBusy()) return;
    const auto path = ChooseFile(L"bin", kBinFilter);
    if (!path) return;
    // Pulls the controls' current values into the members before the save. The shown name is
    // replaced only after a successful save.
    UpdateData(true);
    if (!downloader.SaveBinFile(*path)) {
        ShowFileError(L"The firmware image could not be saved.",
                      L"Choose another file or folder and save again.");
        return;
    }
    fileName = path->wstring();
    UpdateData(false);
}

void CTQ415UpdaterDlg::ShowLoadedFile(const std::filesystem::path& path) {
    fileName = path.wstring();
    checksumText = FormatChecksum(downloader.GetChecksum());
    UpdateData(false);
}

// The load or save report names the file (its full path) and the reason.
void CTQ415UpdaterDlg::ShowFileError(const wchar_t* what, const wchar_t* advice) {
    // The message is three paragraphs split by blank lines. The downloader's report is narrow
    // text, so it is widened for the message box.
    const std::wstring text = std::wstring(what) + L"\n\n" +
                              ui::Widen(downloader.GetFileReport().message) + L"\n\n" + advice;
    ui::ShowError(GetSafeHwnd(), text);
}

}  // namespace fwu
