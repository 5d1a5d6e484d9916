/*
 * Reduces a run's download outcomes to one overall result, and maps each result to the name and
 * exit status that scripts read. OutcomeTally keeps one count per download code. Result reads
 * those counts through Count and Total and returns the first rule that holds, in the header's
 * precedence order. ExitStatusOf then turns that result into the process's exit code.
 */
#include "Outcomes.h"

namespace fwu {

std::string_view OverallResultName(OverallResult result) {
    switch (result) {
        case OverallResult::kOk: return "ok";
        case OverallResult::kFailed: return "error";
        case OverallResult::kInterrupted: return "interrupted";
        case OverallResult::kNoDevice: return "no_device";
        case OverallResult::kUntrusted: return "untrusted";
        case OverallResult::kWrongDevice: return "wrong_device";
        case OverallResult::kOlder: return "older";
        case OverallResult::kAmbiguous: return "ambiguous";
        case OverallResult::kNoEndRecord: return "no_end_record";
    }
    // Reached only for a value outside the listed enumerators, which is then reported as an error.
    return "error";
}

ExitStatus ExitStatusOf(OverallResult result) {
    switch (result) {
        case OverallResult::kOk: return ExitStatus::kOk;
        case OverallResult::kFailed: return ExitStatus::kDownloadFailed;
        case OverallResult::kInterrupted: return ExitStatus::kInterrupted;
        case OverallResult::kNoDevice: return ExitStatus::kNoDevice;
        case OverallResult::kUntrusted:
        case OverallResult::kWrongDevice:
        // Every trust-policy refusal shares exit status 5, so a script tells the three causes
        // apart by the result's name, not by the status.
        case OverallResult::kOlder: return ExitStatus::kRefused;
        case OverallResult::kAmbiguous: return ExitStatus::kUsage;
        case OverallResult::kNoEndRecord: return ExitStatus::kFileError;
    }
    return ExitStatus::kDownloadFailed;
}

int OutcomeTally::Count(DownloadCode code) const {
    const auto found = counts.find(code);
    return found == counts.end() ? 0 : found->second;
}

int OutcomeTally::Total() const {
    int total = 0;
    for (const auto& [code, count] : counts) total += count;
    return total;
}

OverallResult OutcomeTally::Result() const {
    const int sent = Count(DownloadCode::kSent);
    const int untrusted = Count(DownloadCode::kUntrusted);
    const int wrongDevice = Count(DownloadCode::kWrongDevice);
    const int unreached = Count(DownloadCode::kCannotOpen) + Count(DownloadCode::kNoDevice);
    const int stopped = Count(DownloadCode::kStopped);
    const int older = Count(DownloadCode::kOlder);
    const int skipped = Count(DownloadCode::kSkipped);
    // Any code not counted by name above counts as a failure. For example, with 5 outcomes of
    // which 3 are sent, 1 skipped and 1 of another code, failed is 5 - 3 - 1 = 1, giving error.
    const int failed =
        Total() - sent - untrusted - wrongDevice - older - unreached - stopped - skipped;
    if (stopped > 0) return OverallResult::kInterrupted;
    if (failed > 0) return OverallResult::kFailed;
    if (wrongDevice > 0) return OverallResult::kWrongDevice;
    if (older > 0) return OverallResult::kOlder;
    if (untrusted > 0) return OverallResult::kUntrusted;
    if (unreached > 0) {
        // No_device only when every unit that was not skipped was unreached. With 4 units, 1
        // skipped and 3 unreached, 3 == 4 - 1 gives no_device; with 1 skipped, 2 unreached and 1
        // sent, 2 != 3 gives error.
        return unreached == Total() - skipped ? OverallResult::kNoDevice : OverallResult::kFailed;
    }
    return OverallResult::kOk;
}

}  // namespace fwu
