/*
 * Runs one download to the device a CDownloader has open and turns it into a DeviceResult.
 * DownloadToOpenDevice first records what is known of the device. RunWorker then runs Download on
 * a worker thread through a packaged_task, while this thread polls every 50 ms, passing Ctrl-C on
 * as RequestStop and feeding progress samples to the display. After the worker is joined, a final
 * sample gives the duration and reports sent. The image is verified against the source only when
 * the download itself reported success.
 */
#include "FlashDevice.h"

#include <future>

#include "Messages.h"
#include "Platform.h"

namespace fwu::cli {

namespace {

constexpr std::chrono::milliseconds kPollInterval{50};

ProgressSample Sample(const CDownloader& downloader, int reportCount,
                      std::chrono::steady_clock::time_point start) {
    // Elapsed time is measured from the single start point taken before the worker began, so every
    // sample and the final duration share one clock.
    return {downloader.GetProgress(), downloader.GetReportsSent(), reportCount,
            std::chrono::steady_clock::now() - start};
}

// Runs Download on the worker; returns its result once the worker has ended.
bool RunWorker(CDownloader& downloader, ProgressDisplay& display, int reportCount,
               std::chrono::steady_clock::time_point start) {
    std::packaged_task<bool()> task([&downloader] { return downloader.Download(); });
    std::future<bool> result = task.get_future();
    std::thread worker = StartWorkerThread([&task] { task(); });
    while (result.wait_for(kPollInterval) != std::future_status::ready) {
        // Asked again on every poll: a Download that had not yet begun clears an earlier ask.
        if (InterruptRequested()) downloader.RequestStop();
        display.Update(Sample(downloader, reportCount, start));
    }
    // The join comes before get so the worker has ended before the task and downloader it holds by
    // reference go out of scope.
    worker.join();
    return result.get();
}

}  // namespace

DeviceResult DescribeOpenDevice(const CDownloader& downloader) {
    const CHidDevice& device = downloader.GetDevice();
    DeviceResult result;
    result.path = device.GetPath();
    result.kind = downloader.GetDeviceKind();
    result.vidPid = VidPid(device.GetAttributes().vendorId, device.GetAttributes().productId);
    result.reportLength = device.GetOutputReportByteLength();
    result.reportCount = downloader.GetReportCount();
    return result;
}

DeviceResult DownloadToOpenDevice(CDownloader& downloader, const DeviceSource& source,
                                  ProgressDisplay::Mode progress) {
    DeviceResult result = DescribeOpenDevice(downloader);
    ProgressDisplay display(progress);
    const auto start = std::chrono::steady_clock::now();
    const bool sent = RunWorker(downloader, display, result.reportCount, start);
    // Taken after the join, so it shows the state the worker left behind.
    const ProgressSample last = Sample(downloader, result.reportCount, start);
    result.duration = std::chrono::duration_cast<std::chrono::milliseconds>(last.elapsed);
    result.reportsSent = last.reportsSent;
    std::optional<std::string> wrong;
    if (sent) wrong = source.Verify(result.path, downloader.GetImage());
    const bool succeeded = sent && !wrong;
    display.Finish(last, succeeded);
    if (succeeded) {
        result.outcome = Outcome::kSucceeded;
    } else if (!sent && InterruptRequested()) {
        result.outcome = Outcome::kInterrupted;
        result.reason = downloader.GetDownloadError();
    } else {
        result.outcome = Outcome::kFailed;
        // When sent is true here, wrong must hold a message, since sent with no message would have
        // succeeded.
        result.reason = sent ? *wrong : downloader.GetDownloadError();
    }
    return result;
}

}  // namespace fwu::cli
