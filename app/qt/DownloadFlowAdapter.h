// Stand-in, until the portable download flow is in core: the same names and shape
// (RunDownloadFlow, DownloadView, DownloadOutcome, DownloadMessage), over today's
// CDownloader, with the dialog's steps and words. Goes when core/DownloadFlow.h and
// core/DownloadMessages.h arrive; the window then includes those instead.
#pragma once

#include <string>
#include <string_view>

#include "Downloader.h"

namespace fwu {

enum class DownloadCode { kNoFile, kNoDevice, kCannotOpen, kSent, kFailed, kStopped };

struct DownloadOutcome {
    DownloadCode code = DownloadCode::kNoFile;
    std::string message;  // the whole message box text
};

class DownloadView {
public:
    virtual ~DownloadView() = default;

    virtual void DisableControls() = 0;
    virtual void RestoreControls() = 0;
    virtual void SetProgressRange(int lower, int upper) = 0;
    virtual void SetProgress(int position) = 0;
    virtual void StartProgressTimer() = 0;
    virtual void StopProgressTimer() = 0;
    virtual void ShowOutcome(const DownloadOutcome& outcome) = 0;
};

inline constexpr int kProgressFull = 10000;

DownloadOutcome RunDownloadFlow(CDownloader& downloader, DownloadView& view);

std::string DownloadMessage(const DownloadOutcome& outcome);

}  // namespace fwu
