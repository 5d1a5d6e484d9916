/*
 * Runs one download with a CDownloader and reports each step to a DownloadView. It checks that a
 * file is loaded, then opens a device, then drives the progress display around the blocking
 * Download call. It ends with a DownloadOutcome whose message is the whole text to show. Each
 * return path shows its outcome on the view before returning it.
 */
#include "DownloadFlowAdapter.h"

#include <cstdio>

namespace fwu {

namespace {

std::string DeviceName(const CDownloader& downloader) {
    const HidAttributes& ids = downloader.GetDevice().GetAttributes();
    char text[16];
    // Example: vendor 0x04D8 and product 0x3F give "04D8:003F".
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned{ids.vendorId},
                  unsigned{ids.productId});
    const std::optional<DeviceKind> kind = downloader.GetDeviceKind();
    return kind ? std::string(KindName(*kind)) + " device " + text : std::string("device ") + text;
}

DownloadOutcome Outcome(DownloadCode code, std::string message) {
    return {code, std::move(message)};
}

}  // namespace

DownloadOutcome RunDownloadFlow(CDownloader& downloader, DownloadView& view) {
    if (!downloader.IsFileLoaded()) {
        const DownloadOutcome outcome = Outcome(DownloadCode::kNoFile, "You must open a file!");
        view.ShowOutcome(outcome);
        return outcome;
    }
    downloader.FindDevice();
    if (!downloader.IsDeviceOpen()) {
        const DownloadOutcome outcome = Outcome(
            DownloadCode::kNoDevice,
            "Can't open device!\n\nNo supported device is connected, or another program is "
            "using it. Connect the device and click Download again.");
        view.ShowOutcome(outcome);
        return outcome;
    }
    // Controls are disabled before the blocking Download call and restored after it, whatever it
    // returns; the progress is set to full on failure too.
    view.DisableControls();
    view.SetProgressRange(0, kProgressFull);
    view.SetProgress(0);
    view.StartProgressTimer();
    const bool sent = downloader.Download();
    view.StopProgressTimer();
    view.SetProgress(kProgressFull);
    view.RestoreControls();
    if (!sent) {
        std::string text = "Download error!\n\n" + DeviceName(downloader);
        if (!downloader.GetDownloadError().empty()) text += ": " + downloader.GetDownloadError();
        text += "\n\nThe device did not receive the whole firmware. Check the connection and "
                "click Download again.";
        const DownloadOutcome outcome = Outcome(DownloadCode::kFailed, text);
        view.ShowOutcome(outcome);
        return outcome;
    }
    const DownloadOutcome outcome = Outcome(DownloadCode::kSent, "Download successful!");
    view.ShowOutcome(outcome);
    // The device is closed only after the view has shown the success outcome.
    downloader.CloseDevice();
    return outcome;
}

// The outcome's message is already the complete box text, so it is returned as is.
std::string DownloadMessage(const DownloadOutcome& outcome) { return outcome.message; }

}  // namespace fwu
