// What several downloads add up to, and the exit status a script reads from it.
#include <vector>

#include <gtest/gtest.h>

#include "Outcomes.h"

namespace fwu {
namespace {

using Code = DownloadCode;

// One mixture of download codes, with the overall result and exit status the tally must give for
// it.
struct TallyCase {
    const char* name;
    std::vector<Code> outcomes;
    OverallResult result;
    int status;
};

TEST(OutcomeTally, EveryMixture) {
    // As the table requires, a stop (130) wins over a failure (1), which wins over a wrong device,
    // then an older unit, then an untrusted one (each 5). Skipped units count for nothing, and an
    // empty tally is ok. A unit that cannot be opened becomes a failure beside a sent unit, but no
    // device (4) when nothing else was attempted.
    const std::vector<TallyCase> cases{
        {"none", {}, OverallResult::kOk, 0},
        {"every unit sent", {Code::kSent, Code::kSent}, OverallResult::kOk, 0},
        {"one failed", {Code::kSent, Code::kFailed}, OverallResult::kFailed, 1},
        {"a failure beside a refusal is a failure", {Code::kWrongDevice, Code::kFailed},
         OverallResult::kFailed, 1},
        {"a failure beside untrusted ones", {Code::kUntrusted, Code::kFailed, Code::kUntrusted},
         OverallResult::kFailed, 1},
        {"refusals alone", {Code::kWrongDevice, Code::kWrongDevice}, OverallResult::kWrongDevice, 5},
        {"a refusal beside sent units", {Code::kSent, Code::kWrongDevice},
         OverallResult::kWrongDevice, 5},
        {"untrusted alone", {Code::kUntrusted}, OverallResult::kUntrusted, 5},
        {"untrusted and wrong device", {Code::kUntrusted, Code::kWrongDevice},
         OverallResult::kWrongDevice, 5},
        {"a refusal beside one that cannot be opened", {Code::kWrongDevice, Code::kCannotOpen},
         OverallResult::kWrongDevice, 5},
        {"a stop beats a failure", {Code::kFailed, Code::kStopped}, OverallResult::kInterrupted, 130},
        {"a stop beats a refusal", {Code::kWrongDevice, Code::kStopped},
         OverallResult::kInterrupted, 130},
        {"none could be opened", {Code::kCannotOpen, Code::kNoDevice}, OverallResult::kNoDevice, 4},
        {"some could not be opened", {Code::kSent, Code::kCannotOpen}, OverallResult::kFailed, 1},
        {"skipped units are no failure", {Code::kSkipped, Code::kSent, Code::kSkipped},
         OverallResult::kOk, 0},
        {"only skipped units", {Code::kSkipped}, OverallResult::kOk, 0},
        {"an older unit is refused", {Code::kSent, Code::kOlder}, OverallResult::kOlder, 5},
        {"older beats untrusted", {Code::kUntrusted, Code::kOlder}, OverallResult::kOlder, 5},
        {"a wrong device beats older", {Code::kOlder, Code::kWrongDevice},
         OverallResult::kWrongDevice, 5},
        {"a failure beats older", {Code::kOlder, Code::kFailed}, OverallResult::kFailed, 1},
        {"the only unit to open could not be", {Code::kSkipped, Code::kCannotOpen},
         OverallResult::kNoDevice, 4},
    };
    for (const TallyCase& c : cases) {
        OutcomeTally tally;
        // Only the code differs between outcomes; every other field is zero or empty, so the table
        // checks codes alone.
        for (const Code code : c.outcomes) tally.Add(DownloadOutcome{code, {}, 0, 0, {}, {}});
        EXPECT_EQ(tally.Result(), c.result) << c.name;
        EXPECT_EQ(static_cast<int>(ExitStatusOf(tally.Result())), c.status) << c.name;
        // Total counts every outcome added, skipped ones included.
        EXPECT_EQ(tally.Total(), static_cast<int>(c.outcomes.size())) << c.name;
    }
}

TEST(OutcomeTally, ResultsOfTheRunItselfHaveTheirStatuses) {
    // Results that come from the run itself rather than from a download also map to exit statuses,
    // and their names are the lower-case strings shown.
    EXPECT_EQ(ExitStatusOf(OverallResult::kAmbiguous), ExitStatus::kUsage);
    EXPECT_EQ(ExitStatusOf(OverallResult::kNoEndRecord), ExitStatus::kFileError);
    EXPECT_EQ(OverallResultName(OverallResult::kFailed), "error");
    EXPECT_EQ(OverallResultName(OverallResult::kNoEndRecord), "no_end_record");
}

}  // namespace
}  // namespace fwu
