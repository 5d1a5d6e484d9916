#include "DownloadFlowAdapter.h"

namespace fwu {

namespace {

// Forwards every step to the window's view and keeps the message for the outcome.
class CapturingView : public DownloadView {
public:
    explicit CapturingView(DownloadView& inner_) : inner(inner_) {}

    void ShowMessage(const std::string& text) override { message = text; }
    void DisableControls() override { inner.DisableControls(); }
    void RestoreControls() override { inner.RestoreControls(); }
    void SetProgressRange(int lower, int upper) override { inner.SetProgressRange(lower, upper); }
    void SetProgress(int position) override { inner.SetProgress(position); }
    void StartProgressTimer() override { inner.StartProgressTimer(); }
    void StopProgressTimer() override { inner.StopProgressTimer(); }

    std::string message;

private:
    DownloadView& inner;
};

}  // namespace

DownloadOutcome RunDownloadFlow(CDownloader& downloader, DownloadView& view) {
    CapturingView capturing(view);
    const bool sent = RunDownloadSequence(downloader, capturing);
    DownloadOutcome outcome;
    outcome.message = capturing.message;
    if (sent) {
        outcome.code = DownloadCode::kSent;
    } else if (outcome.message == kNoFileMessage) {
        outcome.code = DownloadCode::kNoFile;
    } else if (outcome.message.starts_with(kNoDeviceMessage)) {
        outcome.code = DownloadCode::kNoDevice;
    } else {
        outcome.code = DownloadCode::kFailed;
    }
    return outcome;
}

std::string DownloadMessage(const DownloadOutcome& outcome) { return outcome.message; }

}  // namespace fwu
