/*
 * Turns a DownloadOutcome into the text a user reads. HeadlineOf picks one of four fixed
 * headlines. DetailOf adds the device, the reason and a retry hint ending in the caller's own
 * `retry` words. DownloadMessage joins the two with a blank line, leaving the detail out when it
 * is empty.
 */
#include "DownloadMessages.h"

namespace fwu {

std::string_view HeadlineOf(DownloadCode code) {
    switch (code) {
        case DownloadCode::kNoFile: return kNoFileMessage;
        case DownloadCode::kNoDevice:
        // A present but unopenable device gets the same headline as an absent one.
        case DownloadCode::kCannotOpen: return kNoDeviceMessage;
        case DownloadCode::kSent: return kSuccessMessage;
        case DownloadCode::kFailed:
        case DownloadCode::kStopped:
        case DownloadCode::kNoEndRecord:
        case DownloadCode::kBadChecksum:
        case DownloadCode::kUntrusted:
        case DownloadCode::kWrongDevice:
        case DownloadCode::kSkipped:
        // Every refusal, failure, stop and skip shares the failure headline; the detail tells them
        // apart.
        case DownloadCode::kOlder: break;
    }
    return kFailureMessage;
}

std::string DeviceName(const DeviceIdentity& device) {
    const std::string ids = VidPidText(device.vendorId, device.productId);
    // Without a kind the name is just "device 1234:5678"; with one, "Chunk8 device 1D79:0101".
    if (!device.kind) return "device " + ids;
    return std::string(KindName(*device.kind)) + " device " + ids;
}

std::string DetailOf(const DownloadOutcome& outcome, std::string_view retry) {
    switch (outcome.code) {
        case DownloadCode::kNoFile:
        // Empty, so DownloadMessage shows the headline alone.
        case DownloadCode::kSent: return {};
        case DownloadCode::kNoDevice:
        case DownloadCode::kCannotOpen:
            return "No supported device is connected, or another program is using it. Connect "
                   "the device and " +
                   std::string(retry) + ".";
        case DownloadCode::kNoEndRecord:
        case DownloadCode::kBadChecksum:
            return outcome.reason + ".\n\nCopy or download the file again, and open it again.";
        case DownloadCode::kUntrusted:
        case DownloadCode::kWrongDevice:
        case DownloadCode::kSkipped:
        case DownloadCode::kOlder:
            // These are all refused before any write, which is why the text promises the device is
            // untouched.
            return outcome.reason + "\n\nNothing was written to the device.";
        case DownloadCode::kFailed:
        case DownloadCode::kStopped: break;
    }
    std::string text = DeviceName(outcome.device);
    // The reason is appended only when present: "Block64 device 0F0D:0055: <reason>".
    if (!outcome.reason.empty()) text += ": " + outcome.reason;
    return text + "\n\nThe device did not receive the whole firmware. Check the connection and " +
           std::string(retry) + ".";
}

std::string NoEndRecordText(const FileReport& loaded) {
    return loaded.name + " ends at line " + std::to_string(loaded.lastLine) + " (\"" +
           Printable(loaded.lastLineText) +
           "\") without an end-of-file record: it may be cut short";
}

std::string DownloadMessage(const DownloadOutcome& outcome, std::string_view retry) {
    std::string text(HeadlineOf(outcome.code));
    const std::string detail = DetailOf(outcome, retry);
    if (!detail.empty()) text += "\n\n" + detail;
    return text;
}

}  // namespace fwu
