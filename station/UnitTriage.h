// Which units a station leaves alone, by what the line has recorded of them, before it opens
// them. Two rules, each asked for on its own:
//   once       a unit whose serial number has an "ok" record for this file's checksum is not
//              flashed again: it ends as skipped.
//   no older   a unit whose serial number has an "ok" record of a newer version than the
//              file's (CompareVersions) is refused: it ends as older. The device reports no
//              version of its own, so the record is the only guard against a rollback.
// A unit without a serial number cannot be looked up and is always flashed. The records are
// those the station's log holds, and the database's when it answers (UnitHistory.h): a record
// that cannot be read is no reason to flash, only one that is missing from both.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "DownloadFlow.h"
#include "HidTransport.h"

namespace fwu::station {

struct TriageRules {
    bool once = false;
    bool noOlder = false;
    std::string checksum;  // the file's, as the log holds it ("1A2B")
    std::string version;   // the version: word of the file's good signature (noOlder needs one)

    bool Any() const { return once || noOlder; }
};

// One "ok" record of a unit: what it was flashed with.
struct PastFlash {
    std::string checksum;
    std::string version;  // empty: the file had no signed version
};

// The outcome a unit ends with untouched (kSkipped or kOlder, the reason naming the checksum
// or the versions), or nothing when it is to be flashed.
std::optional<DownloadOutcome> Triage(const TriageRules& rules, const InterfaceInfo& device,
                                      const std::vector<PastFlash>& past);

// Why a station cannot keep the rules it was asked for: they need a log, the history that
// always answers; and no older needs a version to compare, which only a good signature gives.
enum class TriageRefusal { kNone, kNoLog, kNoVersion };
TriageRefusal CheckTriage(const TriageRules& rules, bool logKept);

// The newest version among `past`; empty when none has one.
std::string NewestVersion(const std::vector<PastFlash>& past);

}  // namespace fwu::station
