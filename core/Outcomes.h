// What the downloads of one run add up to (flash, flash --all, the station), and the exit
// status that tells it to a script. Scripts rely on the statuses: they never change.
//
// Several outcomes give one result, the first of these that holds:
//   1. interrupted   a unit was stopped on request (it may hold a partial image, or be
//                    unchanged when stopped before its first report)
//   2. error         a unit failed: a report could not be written (the device may hold a
//                    partial image), or the received image was wrong
//   3. wrong_device / older / untrusted
//                    a unit was refused by the trust policy; wrong_device when one refusal is
//                    for the device, else older when one is for a unit that had a newer
//                    version, else untrusted (every refusal is for the file's signature)
//   4. no_device     no unit could be opened at all (every one cannot_open or no_device)
//   5. error         some units could not be opened, the others were sent
//   6. ok            every unit was sent or skipped (it had the file already), or there was
//                    none
// So a failure after the first report is never hidden behind a refusal beside it, and
// refusals alone say that nothing was written. A station whose log fails exits 3 before all
// of these: the record of what was flashed is what it exists for.
#pragma once

#include <map>
#include <string_view>

#include "DownloadFlow.h"

namespace fwu {

enum class ExitStatus : int {
    kOk = 0,
    kDownloadFailed = 1,  // a download (or a dry run) failed
    kUsage = 2,           // the command line is wrong
    kFileError = 3,       // a firmware file (or the station's log) cannot be read or written
    kNoDevice = 4,        // no supported device that could be opened
    kRefused = 5,         // refused by the trust policy: signature or device not allowed
    kInterrupted = 130,   // stopped by Ctrl-C (128 + SIGINT, as shells report it)
};

enum class OverallResult {
    kOk,
    kFailed,
    kInterrupted,
    kNoDevice,
    kUntrusted,
    kWrongDevice,
    kOlder,        // a station refused a unit that had been flashed with a newer version
    kAmbiguous,    // a choice of devices matched several: nothing was flashed
    kNoEndRecord,  // the HEX file may be cut short: nothing was flashed
};

// "ok", "error", "interrupted", "no_device", "untrusted", "wrong_device", "older",
// "ambiguous", "no_end_record": the one spelling for scripts (--json).
std::string_view OverallResultName(OverallResult result);

ExitStatus ExitStatusOf(OverallResult result);

// The outcomes of one run, counted as they end; a station may run for days, so it keeps
// counts, not outcomes.
class OutcomeTally {
public:
    void Add(const DownloadOutcome& outcome) { ++counts[outcome.code]; }
    int Count(DownloadCode code) const;
    int Total() const;
    // What they add up to, by the precedence above.
    OverallResult Result() const;

private:
    std::map<DownloadCode, int> counts;
};

}  // namespace fwu
