// The download view of the updater window, used by the download worker. Every step is
// queued to the window's thread (QMetaObject::invokeMethod), which runs them in the order
// they were asked for; the worker never touches a widget itself and never waits for the
// window, so the window can always be served.
#pragma once

#include "DownloadFlow.h"

namespace fwu::qt {

class UpdaterWindow;

class WindowDownloadView : public DownloadView {
public:
    // The window must outlive the view (it joins the worker before it goes).
    explicit WindowDownloadView(UpdaterWindow& window);

    void DisableControls() override;
    void RestoreControls() override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgress(int position) override;
    void StartProgressTimer() override;
    void StopProgressTimer() override;
    // Nothing: the worker hands the flow's result to the window with Finish once the flow
    // has returned, so the user sees it only when the device is no longer in use, and the
    // worker never waits for the user.
    void ShowOutcome(const DownloadOutcome&) override {}

    // The last step: the window shows the outcome and lets the worker go.
    void Finish(const DownloadOutcome& outcome);

private:
    template <typename Step>
    void Post(Step step);

    UpdaterWindow& window;
};

}  // namespace fwu::qt
