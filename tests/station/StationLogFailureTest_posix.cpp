// A log that the system stops taking mid-run: a file size limit (ulimit -f) at its header, so
// that the first unit's row fails with EFBIG as on a full disk.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "RecordId.h"
#include "StationHarness.h"

namespace fwu::test {
namespace {

using namespace std::chrono_literals;

// The process's file size limit at `bytes` while it lives; SIGXFSZ ignored, so that a write
// past it fails instead of ending the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous{};
    void (*previousHandler)(int) = SIG_DFL;
};

// No new unit starts once a row has failed; the unit still running finishes, and is told
// unlogged too.
TEST_F(StationTest, ALogThatFailsStopsNewUnitsAndTheRunningOnesFinish) {
    // Rows of earlier units make the log longer than a unit's note in the journal, which
    // the limit must let through.
    station::UnitRecord earlier;
    earlier.outcome.device.path = "hidraw0";
    earlier.recordId = station::NewRecordId();
    const std::string header =
        station::kUnitLogHeader + station::UnitLogLine(earlier) + station::UnitLogLine(earlier);
    WriteFile(dir / "units.csv", header);
    SimulatedInterface locked = UnitAt("hidraw2", "S2");
    locked.canOpen = false;  // still running when the first row fails
    sim.Add(UnitAt("hidraw1", "S1"));
    const int lockedIndex = sim.Add(locked);
    FileSizeLimit limit(header.size());
    station::StationSettings settings;
    settings.logPath = dir / "units.csv";
    Start(settings);
    ASSERT_TRUE(seen.WaitFor([](const RecordingObserver& s) { return !s.logFailures.empty(); }));
    const int late = Add(UnitAt("hidraw3", "S3"));
    ASSERT_TRUE(clock.WaitForSleepers(1));
    clock.Advance(3000ms);  // the locked unit's open grace ends: it fails on its own
    const station::Summary summary = Finish();  // no stop asked

    EXPECT_EQ(seen.events, (std::vector<std::string>{"began", "start hidraw1", "start hidraw2",
                                                     "end hidraw1", "log failed", "end hidraw2",
                                                     "ended"}));
    ASSERT_EQ(seen.ends.size(), 2u);
    EXPECT_EQ(seen.ends[0].record.outcome.code, DownloadCode::kSent);
    EXPECT_EQ(seen.ends[1].record.outcome.code, DownloadCode::kCannotOpen);
    for (const station::UnitEnd& end : seen.ends) {
        EXPECT_FALSE(end.logged);
        EXPECT_EQ(end.logError, std::strerror(EFBIG));
    }
    EXPECT_EQ(seen.logFailures[0].stage, station::LogStage::kAppend);
    EXPECT_EQ(summary.unlogged, 2);
    EXPECT_TRUE(summary.logBroken);
    EXPECT_EQ(summary.status, ExitStatus::kFileError);
    EXPECT_EQ(sim.State(late).opens, 0);
    EXPECT_EQ(sim.State(lockedIndex).opens, 0);
    EXPECT_EQ(ReadFile(dir / "units.csv"), header);  // no torn row
}

// A unit whose start cannot be noted beside the log does not start, and neither does another.
TEST_F(StationTest, AUnitWhoseStartCannotBeNotedIsNotFlashed) {
    const std::string header = station::kUnitLogHeader;
    WriteFile(dir / "units.csv", header);
    const int first = sim.Add(UnitAt("hidraw1", "S1"));
    FileSizeLimit limit(header.size() / 2);  // less than a note
    station::StationSettings settings;
    settings.logPath = dir / "units.csv";
    Start(settings);
    ASSERT_TRUE(seen.WaitFor([](const RecordingObserver& s) { return !s.logFailures.empty(); }));
    const int late = Add(UnitAt("hidraw2", "S2"));
    const station::Summary summary = Finish();  // no stop asked

    EXPECT_EQ(seen.events, (std::vector<std::string>{"began", "log failed", "ended"}));
    EXPECT_EQ(seen.logFailures[0].stage, station::LogStage::kJournal);
    EXPECT_NE(seen.logFailures[0].error.find(std::strerror(EFBIG)), std::string::npos);
    EXPECT_EQ(summary.status, ExitStatus::kFileError);
    EXPECT_EQ(sim.State(first).opens, 0);
    EXPECT_EQ(sim.State(late).opens, 0);
    EXPECT_EQ(ReadFile(dir / "units.csv"), header);
}

// The log is the first copy: a unit it did not take is not sent to the record either.
TEST_F(StationTest, AUnitNotInTheLogIsNotRecorded) {
    station::UnitRecord earlier;  // longer than a unit's note in the journal, as above
    earlier.outcome.device.path = "hidraw0";
    earlier.recordId = station::NewRecordId();
    const std::string header =
        station::kUnitLogHeader + station::UnitLogLine(earlier) + station::UnitLogLine(earlier);
    WriteFile(dir / "units.csv", header);
    record = &kept;
    sim.Add(UnitAt("hidraw1", "S1"));
    FileSizeLimit limit(header.size());
    station::StationSettings settings;
    settings.logPath = dir / "units.csv";
    settings.count = 1;
    Start(settings);
    const station::Summary summary = Finish();
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_FALSE(seen.ends[0].logged);
    EXPECT_TRUE(kept.added.empty());
    EXPECT_EQ(kept.finishes, 1);
    EXPECT_TRUE(summary.record.has_value());
}

}  // namespace
}  // namespace fwu::test
