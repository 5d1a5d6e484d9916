// The page as the download flow sees it: every event goes to the module's `view` object,
// which the page supplies (see web/download-view.js); a module without one (a test under
// Node) shows nothing. None of these calls waits for the browser.
#pragma once

#include "DownloadFlow.h"

namespace fwu::web {

class WebDownloadView : public DownloadView {
public:
    // `deviceChosen`: whether the user has chosen a device, which the words for "no device"
    // depend on.
    explicit WebDownloadView(bool deviceChosen_) : deviceChosen(deviceChosen_) {}

    // The page locks its controls, sets its bar to 0 of 0-10,000 and pulls the progress in
    // its animation frames.
    void Started(const DeviceIdentity& device, int reportsTotal) override;
    // Hands the page the code's spelling for scripts ("ok", "error", ...), the headline and
    // the detail lines (see WebDownload.h); after a start, the page first unlocks.
    void Ended(const DownloadOutcome& outcome) override;

private:
    bool deviceChosen;
};

}  // namespace fwu::web
