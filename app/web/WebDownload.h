// One download from the page, as the dialog runs it: check that an image is loaded, open the
// chosen device, lock the page, send the image while the page shows the progress, unlock the
// page and tell the outcome in the dialog's words.
//
// Runs inside the download export: it suspends while the browser writes each report.
#pragma once

#include <string>

#include "Downloader.h"
#include "WebDownloadView.h"
#include "WebHidTransport.h"

namespace fwu::web {

struct WebDownloadOutcome {
    std::string code;      // "no_file", "no_device", "cannot_open", "ok", "error"
    std::string headline;  // "Download successful!", "Download error!", ...
    std::string detail;    // the device and why; empty after a success
    int reportsSent = 0;
};

// "Addressed32 device 1D79:0102"; "device 1234:5678" for a pair outside the kind table.
std::string DeviceText(std::uint16_t vendorId, std::uint16_t productId);

WebDownloadOutcome RunWebDownload(CDownloader& downloader, WebHidTransport& transport,
                                  WebDownloadView& view);

}  // namespace fwu::web
