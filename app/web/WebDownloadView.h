// The page as the download sees it: every call goes to the module's `view` object, which the
// page supplies (see web/download-view.js); a module without one (a test under Node) shows
// nothing. Synchronous: none of these calls waits for the browser.
#pragma once

#include <string_view>

namespace fwu::web {

class WebDownloadView {
public:
    // Disables every control, remembering whether each was enabled.
    void DisableControls();
    // Gives every control disabled by DisableControls its earlier state back.
    void RestoreControls();
    void SetProgressRange(int lower, int upper);
    void SetProgress(int position);
    // While the timer runs, the page shows the downloader's progress every 20 ms.
    void StartProgressTimer();
    void StopProgressTimer();
    // `code` is the outcome's spelling for scripts ("ok", "error", ...).
    void ShowOutcome(std::string_view code, std::string_view headline, std::string_view detail);
};

}  // namespace fwu::web
