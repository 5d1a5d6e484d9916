// The download view of the updater window, used by the download worker. Every event is
// queued to the window's thread (QMetaObject::invokeMethod), which runs them in the order
// they came; the worker never touches a widget itself and never waits for the window, so
// the window can always be served.
#pragma once

#include "DownloadFlow.h"

namespace fwu::qt {

class UpdaterWindow;

class WindowDownloadView : public DownloadView {
public:
    // The window must outlive the view (it joins the worker before it goes).
    explicit WindowDownloadView(UpdaterWindow& window);

    // The window locks its controls and starts pulling the progress every 20 ms.
    void Started(const DeviceIdentity& device, int reportsTotal) override;
    // The window unlocks, then joins the worker (which at most closes the device after a
    // success) and shows the outcome once the device is no longer in use: the worker never
    // waits for the user.
    void Ended(const DownloadOutcome& outcome) override;

private:
    template <typename Step>
    void Post(Step step);

    UpdaterWindow& window;
    bool started = false;
};

}  // namespace fwu::qt
