// One download to the device a CDownloader has open: the engine runs on a worker thread
// while the calling (main) thread shows its progress and watches for Ctrl-C.
#pragma once

#include "DeviceSource.h"
#include "Downloader.h"
#include "FlashResult.h"
#include "ProgressDisplay.h"

namespace fwu::cli {

// What is known of the open device before anything is sent.
DeviceResult DescribeOpenDevice(const CDownloader& downloader);

// Sends the loaded image to the open device. A simulated device must then hold exactly the
// image, else the download failed. Ctrl-C stops it between two reports (kInterrupted).
DeviceResult DownloadToOpenDevice(CDownloader& downloader, const DeviceSource& source,
                                  ProgressDisplay::Mode progress);

}  // namespace fwu::cli
