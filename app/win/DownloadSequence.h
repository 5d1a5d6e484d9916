// The download sequence of the updater dialog, apart from any window system: check that an
// image is loaded, find the device, lock the window's controls, send the image while the
// window shows the progress, unlock the controls and tell the outcome.
//
// Portable: no operating-system headers. Runs on the download worker thread.
#pragma once

#include <string>
#include <string_view>

#include "Downloader.h"

namespace fwu {

// What the sequence does to the window it runs for. Every call returns once it is done;
// ShowMessage once the user has dismissed the message.
class DownloadView {
public:
    virtual ~DownloadView() = default;

    virtual void ShowMessage(const std::string& text) = 0;
    // Disables every control, remembering whether each was enabled.
    virtual void DisableControls() = 0;
    // Gives every control disabled by DisableControls its earlier state back.
    virtual void RestoreControls() = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgress(int position) = 0;
    // While the timer runs, the window shows CDownloader::GetProgress every 20 ms.
    virtual void StartProgressTimer() = 0;
    virtual void StopProgressTimer() = 0;
};

// Full scale of the progress bar and of CDownloader::GetProgress.
inline constexpr int kProgressFull = 10000;

inline constexpr std::string_view kNoFileMessage = "You must open a file!";
inline constexpr std::string_view kNoDeviceMessage = "Can't open device!";
inline constexpr std::string_view kSuccessMessage = "Download successful!";
inline constexpr std::string_view kFailureMessage = "Download error!";

// "Can't open device!" and what to do about it.
std::string NoDeviceMessage();
// "Download error!", the device and why the download failed, and what to do about it.
std::string DownloadFailedMessage(const CDownloader& downloader);

// One download of the downloader's image to the first supported device. After a success
// the device is closed; after a failure it stays open (the next FindDevice closes it).
// Returns whether the image was sent.
bool RunDownloadSequence(CDownloader& downloader, DownloadView& view);

}  // namespace fwu
