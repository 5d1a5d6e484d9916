#include "WebDownload.h"

#include "DeviceKinds.h"
#include "DownloadMessages.h"
#include "WebDownloadView.h"

namespace fwu::web {

std::string DeviceText(std::uint16_t vendorId, std::uint16_t productId) {
    DeviceIdentity device;
    device.vendorId = vendorId;
    device.productId = productId;
    device.kind = KindOf(vendorId, productId);
    return DeviceName(device);
}

namespace {

// How the page's messages tell the user to try again.
constexpr std::string_view kPageRetry = "click Download again";

}  // namespace

std::string WebDetailOf(const DownloadOutcome& outcome, bool deviceChosen) {
    switch (outcome.code) {
        case DownloadCode::kNoDevice:
            if (!deviceChosen) return "No device chosen: press Connect and choose the device.";
            return DetailOf(outcome, kPageRetry);
        case DownloadCode::kCannotOpen:
            return "The browser could not open " + DeviceName(outcome.device) + ": " +
                   outcome.reason + "\n\n" + DetailOf(outcome, kPageRetry);
        default: return DetailOf(outcome, kPageRetry);
    }
}

DownloadOutcome RunWebDownload(CDownloader& downloader, const WebHidTransport& transport) {
    WebDownloadView view(transport.Chosen().has_value());
    DownloadRequest request;
    // Only the chosen device is there to flash; with none chosen the flow finds nothing.
    if (transport.Chosen()) request.devicePath = kChosenDevicePath;
    return RunDownloadFlow(downloader, view, request);
}

}  // namespace fwu::web
