/*
 * Decides from a unit's past "ok" records whether it is left unflashed, and checks beforehand that
 * the requested rules can be kept. CheckTriage is meant to pass before Triage runs. Triage asks
 * NewestVersion for the no-older rule. It builds its answer through Untouched, which fills in the
 * device identity and report total of an outcome for a unit that was never written to.
 */
#include "UnitTriage.h"

#include <algorithm>

#include <fmt/core.h>

#include "DeviceIdentity.h"
#include "ReportFraming.h"
#include "VersionOrder.h"

namespace fwu::station {

namespace {

DownloadOutcome Untouched(const InterfaceInfo& device, DownloadCode code, std::string reason) {
    DownloadOutcome outcome;
    outcome.code = code;
    outcome.device = IdentityOf(device);
    // reportsTotal is set only when the device's kind is known; otherwise it keeps its initial
    // value.
    if (outcome.device.kind) outcome.reportsTotal = ReportCount(*outcome.device.kind);
    outcome.reason = std::move(reason);
    return outcome;
}

}  // namespace

TriageRefusal CheckTriage(const TriageRules& rules, bool logKept) {
    // The log is checked first, so rules that lack both a log and a version give kNoLog.
    if (rules.Any() && !logKept) return TriageRefusal::kNoLog;
    if (rules.noOlder && rules.version.empty()) return TriageRefusal::kNoVersion;
    return TriageRefusal::kNone;
}

std::string NewestVersion(const std::vector<PastFlash>& past) {
    std::string newest;
    for (const PastFlash& flash : past) {
        if (!flash.version.empty() && CompareVersions(flash.version, newest) > 0) {
            newest = flash.version;
        }
    }
    return newest;
}

std::optional<DownloadOutcome> Triage(const TriageRules& rules, const InterfaceInfo& device,
                                      const std::vector<PastFlash>& past) {
    // With no serial number there are no records to match, so nothing is returned and the unit is
    // flashed.
    if (device.serialNumber.empty()) return std::nullopt;
    if (rules.noOlder) {
        const std::string newest = NewestVersion(past);
        // No older is tested before once, so a unit that matches both rules ends as kOlder. For
        // example, if CompareVersions ranks a record's 2.1 above the file's 2.0, the unit is
        // refused here before any checksum is compared.
        if (!newest.empty() && CompareVersions(rules.version, newest) < 0) {
            return Untouched(device, DownloadCode::kOlder,
                             fmt::format("recorded ok with version {}, newer than this file's "
                                         "{}: not written (--no-older)",
                                         newest, rules.version));
        }
    }
    if (rules.once && std::any_of(past.begin(), past.end(), [&](const PastFlash& flash) {
            return flash.checksum == rules.checksum;
        })) {
        return Untouched(device, DownloadCode::kSkipped,
                         fmt::format("recorded ok with this file (checksum {}): not flashed "
                                     "again (--once)",
                                     rules.checksum));
    }
    return std::nullopt;
}

}  // namespace fwu::station
