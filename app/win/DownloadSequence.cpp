/*
 * Builds the dialog's messages and runs one download through the DownloadView in a fixed order.
 * Without a file, or without an opened device, it stops with a message. Otherwise it disables the
 * controls, resets the bar and starts the timer before CDownloader::Download, and undoes all of
 * that afterwards whatever the result.
 */
#include "DownloadSequence.h"

#include <cstdio>

namespace fwu {

namespace {

std::string DeviceName(const CDownloader& downloader) {
    const HidAttributes& ids = downloader.GetDevice().GetAttributes();
    char text[16];
    // Nine characters plus the terminator fit the 16-byte buffer; for example, vendor 0x1A2B and
    // product 0x3C4D give 1A2B:3C4D.
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned{ids.vendorId},
                  unsigned{ids.productId});
    const std::optional<DeviceKind> kind = downloader.GetDeviceKind();
    return kind ? std::string(KindName(*kind)) + " device " + text : std::string("device ") + text;
}

}  // namespace

std::string NoDeviceMessage() {
    return std::string(kNoDeviceMessage) +
           "\n\nNo supported device is connected, or another program is using it. Connect "
           "the device and click Download again.";
}

std::string DownloadFailedMessage(const CDownloader& downloader) {
    std::string text = std::string(kFailureMessage) + "\n\n" + DeviceName(downloader);
    if (!downloader.GetDownloadError().empty()) text += ": " + downloader.GetDownloadError();
    return text +
           "\n\nThe device did not receive the whole firmware. Check the connection and click "
           "Download again.";
}

bool RunDownloadSequence(CDownloader& downloader, DownloadView& view) {
    if (!downloader.IsFileLoaded()) {
        view.ShowMessage(std::string(kNoFileMessage));
        return false;
    }
    downloader.FindDevice();
    if (!downloader.IsDeviceOpen()) {
        view.ShowMessage(NoDeviceMessage());
        return false;
    }
    view.DisableControls();
    view.SetProgressRange(0, kProgressFull);
    view.SetProgress(0);
    view.StartProgressTimer();
    const bool sent = downloader.Download();
    // The timer is stopped before the final fill, so a later tick cannot put the last reported
    // progress back over the full bar.
    view.StopProgressTimer();
    view.SetProgress(kProgressFull);
    view.RestoreControls();
    // The controls are restored before either message, so the user can act again as soon as the
    // message is dismissed.
    if (!sent) {
        view.ShowMessage(DownloadFailedMessage(downloader));
        return false;
    }
    view.ShowMessage(std::string(kSuccessMessage));
    downloader.CloseDevice();
    return true;
}

}  // namespace fwu
