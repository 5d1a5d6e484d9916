// The download flow's view on a terminal: the device line before the first report, the
// progress while the reports go out (redrawn in place on a terminal, a line per tenth in a
// log, nothing when quiet) and Ctrl-C turned into a stop between two reports. The outcome
// itself is the caller's to tell (one device, or one line per device with --all).
#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "DownloadFlow.h"
#include "ProgressDisplay.h"

namespace fwu::cli {

class TerminalDownloadView : public DownloadView {
public:
    // `downloader` must outlive the view. `showDevice`: print the "Device:" line.
    TerminalDownloadView(CDownloader& downloader, ProgressDisplay::Mode progress,
                         bool showDevice);
    ~TerminalDownloadView() override;
    TerminalDownloadView(const TerminalDownloadView&) = delete;
    TerminalDownloadView& operator=(const TerminalDownloadView&) = delete;

    // Prints the device line, then samples the progress every 50 ms on a thread of its
    // own, which also asks the downloader to stop once Ctrl-C has been pressed.
    void Started(const DeviceIdentity& device, int reportsTotal) override;
    // After a start: stops the sampling and draws the progress's last state.
    void Ended(const DownloadOutcome& outcome) override;

    // The device the flow has begun sending to, once it has (from any thread): what a
    // download given up in a stalled write reports.
    std::optional<DeviceIdentity> SendingTo() const;

private:
    ProgressSample Sample() const;
    void Tick();
    void StopTicking();

    CDownloader& downloader;
    ProgressDisplay display;
    bool showDevice;
    std::chrono::steady_clock::time_point start;
    int reportsTotal = 0;
    bool started = false;
    std::atomic<bool> ticking{false};
    std::thread ticker;
    mutable std::mutex sendingMutex;
    std::optional<DeviceIdentity> sendingTo;
};

}  // namespace fwu::cli
