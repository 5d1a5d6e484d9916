#include "TerminalDownloadView.h"

#include <cstdio>

#include <fmt/core.h>

#include "Messages.h"
#include "Platform.h"

namespace fwu::cli {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

TerminalDownloadView::TerminalDownloadView(CDownloader& downloader_,
                                           ProgressDisplay::Mode progress, bool showDevice_)
    : downloader(downloader_), display(progress), showDevice(showDevice_) {}

TerminalDownloadView::~TerminalDownloadView() { StopTicking(); }

void TerminalDownloadView::Started(const DeviceIdentity& device, int total) {
    {
        std::lock_guard lock(sendingMutex);
        sendingTo = device;
    }
    if (showDevice) {
        // Written as the progress is: a closed stdout must not end the download half-way.
        PrintOut(fmt::format("Device:   {} {}, report length {}, {}{}\n", KindName(*device.kind),
                             VidPid(device.vendorId, device.productId), device.reportLength,
                             device.path, SerialAndPort(device)));
    }
    reportsTotal = total;
    start = std::chrono::steady_clock::now();
    started = true;
    // Before the first report, on the downloading thread: Ctrl-C while the device was
    // looked for leaves it untouched.
    if (InterruptRequested()) downloader.RequestStop();
    ticking = true;
    ticker = std::thread([this] { Tick(); });
}

std::optional<DeviceIdentity> TerminalDownloadView::SendingTo() const {
    std::lock_guard lock(sendingMutex);
    return sendingTo;
}

ProgressSample TerminalDownloadView::Sample() const {
    return {downloader.GetProgress(), downloader.GetReportsSent(), reportsTotal,
            std::chrono::steady_clock::now() - start};
}

void TerminalDownloadView::Tick() {
    while (ticking) {
        if (InterruptRequested()) downloader.RequestStop();
        display.Update(Sample());
        std::this_thread::sleep_for(kPollInterval);
    }
}

void TerminalDownloadView::StopTicking() {
    ticking = false;
    if (ticker.joinable()) ticker.join();
}

void TerminalDownloadView::Ended(const DownloadOutcome& outcome) {
    if (!started) return;  // no report was sent: the caller tells why
    StopTicking();
    ProgressSample last = Sample();
    last.elapsed = outcome.duration;
    display.Finish(last, outcome.code == DownloadCode::kSent);
}

}  // namespace fwu::cli
