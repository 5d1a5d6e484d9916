#include "WebDownload.h"

#include <cstdio>

#include "DeviceKinds.h"

namespace fwu::web {

namespace {

constexpr int kProgressFull = 10000;

WebDownloadOutcome NoDevice(const WebHidTransport& transport) {
    WebDownloadOutcome outcome{"no_device", "Can't open device!", {}, 0};
    const auto& chosen = transport.Chosen();
    if (!chosen) {
        outcome.detail = "No device chosen: press Connect and choose one.";
    } else if (!KindOf(chosen->vendorId, chosen->productId)) {
        outcome.detail = DeviceText(chosen->vendorId, chosen->productId) +
                         " is not a supported device.";
    } else {
        outcome.code = "cannot_open";
        outcome.detail = "The browser could not open " +
                         DeviceText(chosen->vendorId, chosen->productId) + ": " +
                         transport.LastOpenError();
    }
    return outcome;
}

WebDownloadOutcome Send(CDownloader& downloader, WebDownloadView& view) {
    view.DisableControls();
    view.SetProgressRange(0, kProgressFull);
    view.SetProgress(0);
    view.StartProgressTimer();
    const bool sent = downloader.Download();
    view.StopProgressTimer();
    view.SetProgress(kProgressFull);
    view.RestoreControls();
    const HidAttributes& ids = downloader.GetDevice().GetAttributes();
    WebDownloadOutcome outcome{"ok", "Download successful!", {}, downloader.GetReportsSent()};
    if (sent) {
        downloader.CloseDevice();
    } else {
        outcome.code = "error";
        outcome.headline = "Download error!";
        outcome.detail = DeviceText(ids.vendorId, ids.productId) + ": " +
                         downloader.GetDownloadError();
    }
    return outcome;
}

}  // namespace

std::string DeviceText(std::uint16_t vendorId, std::uint16_t productId) {
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", vendorId, productId);
    const auto kind = KindOf(vendorId, productId);
    return (kind ? std::string(KindName(*kind)) + " " : std::string()) + "device " + ids;
}

WebDownloadOutcome RunWebDownload(CDownloader& downloader, WebHidTransport& transport,
                                  WebDownloadView& view) {
    WebDownloadOutcome outcome;
    if (!downloader.IsFileLoaded()) {
        outcome = {"no_file", "You must open a file!", {}, 0};
    } else {
        downloader.FindDevice();
        outcome = downloader.IsDeviceOpen() ? Send(downloader, view) : NoDevice(transport);
    }
    view.ShowOutcome(outcome.code, outcome.headline, outcome.detail);
    return outcome;
}

}  // namespace fwu::web
