// Which units the station leaves alone by their history: the two rules, one table.
#include <gtest/gtest.h>

#include "UnitTriage.h"

namespace fwu::station {
namespace {

// An empty `ends` means Triage returns no outcome, i.e. the unit goes on to be flashed.
struct TriageCase {
    const char* name;
    TriageRules rules;
    std::string serial;
    std::vector<PastFlash> past;
    std::optional<DownloadCode> ends;  // nothing: flashed
};

// Calls Triage directly with a device that has only a path and a serial. Each case pairs one rule
// set with one history.
TEST(UnitTriage, EveryRuleAgainstEveryHistory) {
    // As the cases use them, the rule fields are: once, no-older, this file's checksum, and the
    // version being flashed.
    const TriageRules once{true, false, "1A2B", "1.4.2"};
    const TriageRules noOlder{false, true, "1A2B", "1.4.2"};
    const TriageRules both{true, true, "1A2B", "1.4.2"};
    const std::vector<TriageCase> cases{
        {"once: no record", once, "S1", {}, std::nullopt},
        {"once: an ok record of this file", once, "S1", {{"1A2B", ""}}, DownloadCode::kSkipped},
        {"once: only other files", once, "S1", {{"FFFF", "1.4.2"}}, std::nullopt},
        {"once: no serial number is never looked up", once, "", {{"1A2B", ""}}, std::nullopt},
        {"no older: a newer version recorded", noOlder, "S1", {{"FFFF", "1.4.10"}},
         DownloadCode::kOlder},
        {"no older: the same version", noOlder, "S1", {{"FFFF", "1.4.2"}}, std::nullopt},
        {"no older: only older versions", noOlder, "S1", {{"AAAA", "1.3.9"}, {"BBBB", "0.9"}},
         std::nullopt},
        {"no older: the newest of several counts", noOlder, "S1",
         {{"AAAA", "1.3.0"}, {"BBBB", "2.0.0"}, {"CCCC", "1.4.0"}}, DownloadCode::kOlder},
        {"no older: a pre-release is older than its release", TriageRules{false, true, "1A2B", "1.5.0-rc1"},
         "S1", {{"AAAA", "1.5.0"}}, DownloadCode::kOlder},
        {"no older: records without a version bound nothing", noOlder, "S1", {{"AAAA", ""}},
         std::nullopt},
        {"no older alone flashes this file again", noOlder, "S1", {{"1A2B", "1.4.2"}},
         std::nullopt},
        {"both: older is said before skipped", both, "S1", {{"1A2B", "1.4.2"}, {"FFFF", "9"}},
         DownloadCode::kOlder},
        {"both: this file again is skipped", both, "S1", {{"1A2B", "1.4.2"}},
         DownloadCode::kSkipped},
    };
    for (const TriageCase& c : cases) {
        InterfaceInfo device;
        device.path = "sim0";
        device.serialNumber = c.serial;
        const std::optional<DownloadOutcome> outcome = Triage(c.rules, device, c.past);
        // Stops at a wrong presence of an outcome, since the lines after it dereference c.ends.
        ASSERT_EQ(outcome.has_value(), c.ends.has_value()) << c.name;
        if (!outcome) continue;
        EXPECT_EQ(outcome->code, *c.ends) << c.name;
        EXPECT_EQ(outcome->reportsSent, 0) << c.name;
        // The reason must name what decided. For kOlder that is the newest recorded version, e.g.
        // "2.0.0" out of 1.3.0, 2.0.0 and 1.4.0. Otherwise it is this file's checksum, 1A2B.
        const std::string named = *c.ends == DownloadCode::kOlder ? NewestVersion(c.past) : "1A2B";
        EXPECT_NE(outcome->reason.find(named), std::string::npos) << c.name << ": " << outcome->reason;
    }
}

// The second argument says whether there is a log. No rule needs nothing, --once without a log
// gives kNoLog, and --no-older without a version gives kNoVersion, even with a log.
TEST(UnitTriage, TheRulesNeedALogAndNoOlderAVersion) {
    EXPECT_EQ(CheckTriage({}, false), TriageRefusal::kNone);
    EXPECT_EQ(CheckTriage({true, false, "1A2B", ""}, true), TriageRefusal::kNone);
    EXPECT_EQ(CheckTriage({true, false, "1A2B", ""}, false), TriageRefusal::kNoLog);
    EXPECT_EQ(CheckTriage({false, true, "1A2B", ""}, true), TriageRefusal::kNoVersion);
    EXPECT_EQ(CheckTriage({false, true, "1A2B", "1.0"}, true), TriageRefusal::kNone);
}

}  // namespace
}  // namespace fwu::station
