// Stand-in, until the portable download flow exists: the updater dialog's download sequence
// with an outcome instead of message boxes. Goes when core/DownloadFlow.h and
// core/DownloadMessages.h arrive; the window then calls those under the same names.
#pragma once

#include <string>

#include "DownloadSequence.h"

namespace fwu {

enum class DownloadCode { kNoFile, kNoDevice, kSent, kFailed };

struct DownloadOutcome {
    DownloadCode code = DownloadCode::kNoFile;
    std::string message;  // the text the dialog would show
};

// Runs the sequence with `view`; the message it would show goes into the outcome instead.
DownloadOutcome RunDownloadFlow(CDownloader& downloader, DownloadView& view);

std::string DownloadMessage(const DownloadOutcome& outcome);

}  // namespace fwu
