/*
 * Runs one download as a fixed sequence of steps. ReadyToSend applies each refusal in turn: no
 * file, untrusted signature, file not read whole, a stop already asked, no openable device, wrong
 * device. Send and CheckReceived then fill the outcome, and Run tells the view. Each step writes
 * into one DownloadOutcome that the later steps refine. The downloader's state carries what a step
 * leaves behind, such as the open device, the stop flag and the last open error.
 */
#include "DownloadFlow.h"

#include "EndRecordCheck.h"
#include "ReportFraming.h"
#include "TrustStep.h"

namespace fwu {

namespace {

using Clock = std::chrono::steady_clock;

// After FindDevice or OpenDevice left no device open: absent, or present but unopenable.
void TellWhyNoDevice(const CDownloader& downloader, const DownloadRequest& request,
                     DownloadOutcome& outcome) {
    // Devices that were present but refused opening take precedence: the first one names the
    // outcome, with its own reason and system error.
    const std::vector<InterfaceInfo>& unopenable = downloader.GetUnopenableDevices();
    if (!unopenable.empty()) {
        outcome.code = DownloadCode::kCannotOpen;
        outcome.device = IdentityOf(unopenable.front());
        outcome.reason = unopenable.front().openError;
        outcome.systemError = unopenable.front().openErrorCode;
        return;
    }
    outcome.code = DownloadCode::kNoDevice;
    // Without a chosen path, the search found nothing, and outcome.device stays empty as kNoDevice
    // expects.
    if (request.devicePath.empty()) {
        outcome.reason = "no supported device is attached";
    } else if (!downloader.WasDevicePresent()) {
        outcome.reason = "no supported device at " + request.devicePath;
    } else {
        // The chosen path was listed but would not open, so only the path is known of the device.
        outcome.code = DownloadCode::kCannotOpen;
        outcome.device.path = request.devicePath;
        outcome.reason = downloader.GetDeviceOpenError();
        outcome.systemError = downloader.GetDeviceOpenErrorCode();
    }
}

bool OpenTarget(CDownloader& downloader, const DownloadRequest& request,
                DownloadOutcome& outcome) {
    if (request.devicePath.empty()) {
        downloader.FindDevice();
    } else {
        downloader.OpenDevice(request.devicePath);
    }
    if (downloader.IsDeviceOpen()) {
        // Identity and total come from the device actually opened, which FindDevice may have
        // chosen among several.
        outcome.device = IdentityOf(downloader.GetDevice().GetInterface());
        outcome.reportsTotal = downloader.GetReportCount();
        return true;
    }
    TellWhyNoDevice(downloader, request, outcome);
    return false;
}

DownloadCode CodeOf(CDownloader::DownloadStatus status) {
    switch (status) {
        case CDownloader::DownloadStatus::kSent: return DownloadCode::kSent;
        case CDownloader::DownloadStatus::kStopped: return DownloadCode::kStopped;
        // A Download that never ran is reported as a failure, like one that failed.
        case CDownloader::DownloadStatus::kNotRun:
        case CDownloader::DownloadStatus::kFailed: break;
    }
    return DownloadCode::kFailed;
}

void Send(CDownloader& downloader, DownloadOutcome& outcome) {
    const Clock::time_point start = Clock::now();
    downloader.Download();
    // Measures only the writing, not the checks or the device search before it.
    outcome.duration = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    outcome.reportsSent = downloader.GetReportsSent();
    outcome.code = CodeOf(downloader.GetDownloadStatus());
    // Empty after a success; for kStopped it is one of the two stop reasons.
    outcome.reason = downloader.GetDownloadError();
    outcome.systemError = downloader.GetDownloadErrorCode();
}

void CheckReceived(const DownloadRequest& request, DownloadOutcome& outcome) {
    // Only a complete send is checked, and only when the caller gave a checker.
    if (outcome.code != DownloadCode::kSent || !request.checkReceived) return;
    if (std::optional<std::string> wrong = request.checkReceived(outcome.device)) {
        outcome.code = DownloadCode::kFailed;
        outcome.reason = std::move(*wrong);
        // The complaint is about content, not a system refusal, so any system error from the send
        // is cleared.
        outcome.systemError = SystemErrorCode::kNone;
    }
}

// Every refusal before the first report; false with `outcome` told when one refuses, true with
// the device open and `outcome` naming it otherwise.
bool ReadyToSend(CDownloader& downloader, const DownloadRequest& request,
                 DownloadOutcome& outcome) {
    if (!downloader.IsFileLoaded()) {
        outcome.code = DownloadCode::kNoFile;
        outcome.reason = "no firmware file is loaded";
        return false;
    }
    // A signed file changed after signing often breaks a record checksum too: the signature
    // says what happened to it, so it is judged first.
    if (RefuseUntrusted(downloader.GetSignatureCheck(), outcome)) return false;
    // The refusal replaces the whole outcome, so this runs before anything else is written into
    // it.
    if (std::optional<DownloadOutcome> refused =
            RefuseFileNotReadWhole(downloader.GetImageReport())) {
        outcome = std::move(*refused);
        return false;
    }
    if (downloader.StopRequested()) {
        // Asked before the flow began (while the caller waited for the device): nothing is
        // opened, nothing is sent.
        downloader.ClearStopRequest();
        outcome.code = DownloadCode::kStopped;
        outcome.device.path = request.devicePath;
        outcome.reason = kStoppedBeforeFirstReport;
        return false;
    }
    if (!OpenTarget(downloader, request, outcome)) return false;
    // Checked after OpenTarget has put the opened device's identity into `outcome`; the device is
    // then closed, as nothing will be sent.
    if (RefuseWrongDevice(downloader.GetSignatureCheck(), outcome)) {
        downloader.CloseDevice();
        return false;
    }
    return true;
}

DownloadOutcome Run(CDownloader& downloader, DownloadView* view, const DownloadRequest& request) {
    DownloadOutcome outcome;
    if (ReadyToSend(downloader, request, outcome)) {
        // Started is called only once a device is open and every refusal has passed, so a view
        // sees it only before real sending.
        if (view != nullptr) view->Started(outcome.device, outcome.reportsTotal);
        Send(downloader, outcome);
        CheckReceived(request, outcome);
    }
    // Ended is called on every path, including refusals, so a view always gets exactly one
    // outcome.
    if (view != nullptr) view->Ended(outcome);
    // Closes only after Ended returns and only on success; any other outcome leaves an opened
    // device open.
    if (outcome.code == DownloadCode::kSent) downloader.CloseDevice();
    return outcome;
}

}  // namespace

std::string_view DownloadCodeName(DownloadCode code) {
    switch (code) {
        case DownloadCode::kNoFile: return "no_file";
        case DownloadCode::kNoDevice: return "no_device";
        case DownloadCode::kCannotOpen: return "cannot_open";
        case DownloadCode::kSent: return "ok";
        case DownloadCode::kFailed: return "error";
        case DownloadCode::kStopped: return "interrupted";
        case DownloadCode::kNoEndRecord: return "no_end_record";
        case DownloadCode::kBadChecksum: return "bad_checksum";
        case DownloadCode::kUntrusted: return "untrusted";
        case DownloadCode::kWrongDevice: return "wrong_device";
        case DownloadCode::kSkipped: return "skipped";
        case DownloadCode::kOlder: return "older";
    }
    // Reached only for a value outside the enumerators.
    return "error";
}

std::string_view ReasonCodeName(const DownloadOutcome& outcome) {
    // A system error's name takes precedence over the code's own name.
    if (outcome.systemError != SystemErrorCode::kNone) {
        return SystemErrorCodeName(outcome.systemError);
    }
    // An empty view means nothing went wrong.
    if (outcome.code == DownloadCode::kSent) return {};
    return DownloadCodeName(outcome.code);
}

DownloadOutcome RunDownloadFlow(CDownloader& downloader, DownloadView& view,
                                const DownloadRequest& request) {
    return Run(downloader, &view, request);
}

DownloadOutcome RunDownloadFlow(CDownloader& downloader, const DownloadRequest& request) {
    return Run(downloader, nullptr, request);
}

DownloadOutcome AbandonedOutcome(const DeviceIdentity& device, bool begun, int reportsSent,
                                 std::chrono::milliseconds duration) {
    DownloadOutcome outcome;
    outcome.code = DownloadCode::kStopped;
    outcome.device = device;
    outcome.reportsSent = reportsSent;
    // Without a known kind the total stays 0.
    if (device.kind) outcome.reportsTotal = ReportCount(*device.kind);
    outcome.reason = begun ? kStoppedWithPartialImage : kStoppedBeforeFirstReport;
    outcome.duration = duration;
    return outcome;
}

}  // namespace fwu
