// One download, as every program runs it: check that an image is loaded, find the first
// supported device (or take the one chosen), tell the view it has started, send the image
// while the view shows the progress, and tell the view the outcome.
//
// Portable: no operating-system headers. Runs on the thread that may block in the device's
// writes (the download worker of a window, the main thread of the command-line tool).
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "DeviceIdentity.h"
#include "Downloader.h"
#include "SystemError.h"

namespace fwu {

enum class DownloadCode {
    kNoFile,      // no image loaded: nothing was looked for
    kNoDevice,    // no supported device (or not the chosen one) is present
    kCannotOpen,  // a supported device is present but could not be opened
    kSent,        // every report was written
    kFailed,      // a report could not be written; the device holds a partial image
    kStopped,     // stopped on request between two reports
    kNoEndRecord, // the HEX reading ended before an end-of-file record: nothing was looked for
    kBadChecksum, // a HEX record's checksum is wrong: nothing was looked for
    kUntrusted,   // a good signature by a trusted key is required and missing: nothing sent
    kWrongDevice, // the signed file is not for the device found or chosen: nothing sent
    // A station's history of the unit decided it before it was opened (UnitTriage.h):
    kSkipped,     // it already has this file, and was not to be flashed again: nothing sent
    kOlder,       // the file's version is older than one it was flashed with: nothing sent
};

// "no_file", "no_device", "cannot_open", "ok", "error", "interrupted", "no_end_record",
// "bad_checksum", "untrusted", "wrong_device", "skipped", "older": the codes' one
// spelling for scripts (--json, logs).
std::string_view DownloadCodeName(DownloadCode code);

struct DownloadOutcome {
    DownloadCode code = DownloadCode::kNoFile;
    DeviceIdentity device;  // the device found or chosen; empty for kNoFile and kNoDevice
    int reportsSent = 0;
    int reportsTotal = 0;
    std::string reason;  // why, for every code but kSent
    // What the system said, when a system's refusal is why (the device could not be opened,
    // a write failed); kNone otherwise.
    SystemErrorCode systemError = SystemErrorCode::kNone;
    std::chrono::milliseconds duration{0};  // of the sending
};

// Why the outcome is what it is, as one word for scripts beside the reason's text: the
// system error's name when the system refused (SystemErrorCodeName: "permission_denied",
// "gone", ...), else the code's own name ("no_device", "untrusted", ...); empty for kSent.
std::string_view ReasonCodeName(const DownloadOutcome& outcome);

// What the flow tells the program it runs for, on the thread that runs the flow. Every call
// returns once it is done; Ended once the user has seen the outcome (a message box has been
// dismissed).
class DownloadView {
public:
    virtual ~DownloadView() = default;

    // Before the first report to `device`, which is to get `reportsTotal` reports. From here
    // to Ended the view shows the progress it pulls when it redraws (CDownloader::GetProgress
    // on the 0-kProgressFull scale, CDownloader::GetReportsSent), from any thread; it may also
    // ask the downloader to stop (CDownloader::RequestStop).
    virtual void Started(const DeviceIdentity& device, int reportsTotal) = 0;
    // Once per run of the flow, last, with Started before it only when reports were sent.
    // The device of a kSent outcome is closed once Ended has returned. The words for each
    // outcome are DownloadMessage (DownloadMessages.h), with the view's own hint.
    virtual void Ended(const DownloadOutcome& outcome) = 0;
};

struct DownloadRequest {
    // The interface to flash (a path from the transport's list); empty: the one that
    // CDownloader::FindDevice chooses, as the dialog finds it.
    std::string devicePath;
    // Asked after every report was written: what is wrong with what the device received,
    // or nothing. Empty: the device is not asked (real devices cannot be read back).
    std::function<std::optional<std::string>(const DeviceIdentity&)> checkReceived;
};

// One download of the downloader's image, refused before anything is written when the
// loaded file's signature check says so (TrustStep.h). After kSent the device is closed; after
// a failure it stays open (the next FindDevice or OpenDevice closes it).
DownloadOutcome RunDownloadFlow(CDownloader& downloader, DownloadView& view,
                                const DownloadRequest& request = {});
// The same download for a caller that shows nothing until it has the outcome.
DownloadOutcome RunDownloadFlow(CDownloader& downloader, const DownloadRequest& request = {});

// The outcome of a download whose worker was given up while it may still be blocked in a
// write (a stop that a stalled device would otherwise hold for its whole write timeout):
// stopped, with the reports written so far. `begun`: the flow had started sending to
// `device`; before that, nothing was written.
DownloadOutcome AbandonedOutcome(const DeviceIdentity& device, bool begun, int reportsSent,
                                 std::chrono::milliseconds duration);

}  // namespace fwu
