// One download from the page: the programs' one download flow, to the device the user chose
// in the browser, told in the dialog's words.
//
// Runs inside the download export: it suspends while the browser writes each report.
#pragma once

#include <cstdint>
#include <string>

#include "DownloadFlow.h"
#include "Downloader.h"
#include "WebHidTransport.h"

namespace fwu::web {

// "Addressed32 device 1D79:0102"; "device 1234:5678" for a pair outside the kind table.
std::string DeviceText(std::uint16_t vendorId, std::uint16_t productId);

// The lines under the headline: the dialog's, after the browser's reason when it could not
// open the device; a hint to press Connect when the user has not chosen a device yet.
std::string WebDetailOf(const DownloadOutcome& outcome, bool deviceChosen);

// Runs the flow to the chosen device; the page (WebDownloadView) shows its progress and outcome.
DownloadOutcome RunWebDownload(CDownloader& downloader, const WebHidTransport& transport);

}  // namespace fwu::web
