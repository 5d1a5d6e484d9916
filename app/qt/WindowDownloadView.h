// The download view of the updater window, used by the download worker. Every step is
// queued to the window's thread (QMetaObject::invokeMethod), which runs them in the order
// they were asked for; the worker never touches a widget itself and never waits for the
// window, so the window can always be served.
#pragma once

#include "DownloadFlowAdapter.h"

namespace fwu::qt {

class UpdaterWindow;

class WindowDownloadView : public DownloadView {
public:
    // The window must outlive the view (it joins the worker before it goes).
    explicit WindowDownloadView(UpdaterWindow& window);

    // The flow's outcome carries the message; the window shows it when the worker is done.
    void ShowMessage(const std::string&) override {}
    void DisableControls() override;
    void RestoreControls() override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgress(int position) override;
    void StartProgressTimer() override;
    void StopProgressTimer() override;

    // The last step: hands the outcome to the window.
    void Finish(const DownloadOutcome& outcome);

private:
    template <typename Step>
    void Post(Step step);

    UpdaterWindow& window;
};

}  // namespace fwu::qt
