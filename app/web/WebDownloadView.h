// The page as the download flow sees it: every call goes to the module's `view` object,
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

    void DisableControls() override;
    void RestoreControls() override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgress(int position) override;
    void StartProgressTimer() override;
    void StopProgressTimer() override;
    // Hands the page the code's spelling for scripts ("ok", "error", ...), the headline and
    // the detail lines (see WebDownload.h).
    void ShowOutcome(const DownloadOutcome& outcome) override;

private:
    bool deviceChosen;
};

}  // namespace fwu::web
