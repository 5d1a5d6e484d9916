// CTQ415UpdaterDlg: the program's window. The user opens a firmware file (Intel HEX, or raw
// through the hidden buttons' commands), sees its checksum and downloads it to the device;
// each download runs on a worker thread while a timer shows its progress.
//
// One download at a time: Download and the file commands do nothing while a worker runs,
// whatever state the buttons appear in, and the dialog refuses to close until the worker
// has ended. The destructor joins the worker before anything it uses goes away.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Dialog.h"
#include "Downloader.h"
#include "FileChooser.h"
#include "ProgressBar.h"
#include "WorkerThread.h"

namespace fwu {

// A child window disabled for the current download and whether it was enabled before.
struct _ITEM_STATUS {
    BOOL enabled;
    HWND hwnd;
};

class CTQ415UpdaterDlg : public ui::CDialog {
public:
    // Both must outlive the dialog.
    CTQ415UpdaterDlg(HidTransport& transport, FileChooser& chooser, HWND parent = nullptr);
    ~CTQ415UpdaterDlg() override;

    bool IsDownloading() const { return worker.IsBusy(); }
    // Which signatures the file loads trust (TrustPolicy.h); before DoModal. Without a
    // trusted key the dialog behaves as it always did.
    void SetTrustPolicy(TrustPolicy policy) { downloader.SetTrustPolicy(std::move(policy)); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& exchange) override;
    void OnOK() override;
    void OnCancel() override;
    bool OnCommand(int id, int notifyCode) override;
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

private:
    void OnTimer(UINT_PTR timerId);
    bool OnSysCommand(UINT command);
    bool OnPaint();
    HICON OnQueryDragIcon() const { return icon; }
    void OnDownloadStep(WPARAM step);

    void OnOpenHexFile();
    void OnOpenBinFile();
    void OnSaveAsFile();
    std::optional<std::filesystem::path> ChooseFile(const wchar_t* extension,
                                                    const wchar_t* filter);
    void ShowLoadedFile(const std::filesystem::path& path);
    void ShowFileError(const wchar_t* what, const wchar_t* advice);

    void AddAboutToSystemMenu();
    static BOOL CALLBACK DisableChild(HWND child, LPARAM self);
    void DisableChildren();
    void RestoreChildren();
    void RunDownload();

    std::vector<_ITEM_STATUS> childStates;
    ui::ProgressBar progressBar;
    std::wstring percentText;
    std::wstring fileName;
    std::wstring checksumText;
    HICON icon;
    CDownloader downloader;

    FileChooser& fileChooser;
    HICON smallIcon;
    HWND focusBeforeDownload = nullptr;
    ui::WorkerThread worker;  // last: ends before anything above is destroyed
};

}  // namespace fwu
