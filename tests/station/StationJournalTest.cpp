// The journal beside the log: a unit is noted before it starts and its note goes once its row
// is logged; notes that a killed station left become "unknown" rows at the next start, once.
#include <gtest/gtest.h>

#include <algorithm>

#include "RecordId.h"
#include "StationHarness.h"

namespace fwu::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kNotedId = "0b6a3c1e-2f4d-4e5a-9b7c-8d9e0f1a2b3c";

// A note as a station writes it when a unit starts (the format a later version must read):
// its texts in hexadecimal, "fw.hex", "1A2B", "line-1", "hidraw7", "1-4", "S7".
std::string NoteText(const std::string& recordId) {
    return R"({"record_id":")" + recordId +
           R"(","started":1797350400,"file":"66772e686578","checksum":"31413242",)"
           R"("station":"6c696e652d31","path":"68696472617737","port":"312d34",)"
           R"("serial":"5337","kind":"Block64"})"
           "\n";
}

// The journal's files but its lock, by name.
std::vector<std::string> NotesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename() != "lock") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t RowsWith(const std::string& log, const std::string& text) {
    std::size_t rows = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) {
        ++rows;
    }
    return rows;
}

class StationJournalTest : public StationTest {
public:
    std::filesystem::path Log() const { return dir / "units.csv"; }
    std::filesystem::path Journal() const { return dir / "units.csv.journal"; }

    void LeaveNote(const std::string& name, const std::string& text) {
        std::filesystem::create_directory(Journal());
        WriteFile(Journal() / name, text);
    }
    station::StationSettings Settings(int count = 0) const {
        station::StationSettings settings;
        settings.logPath = Log();
        settings.count = count;
        return settings;
    }
    // A station that starts and stops with no unit plugged.
    void StartAndStop() {
        station.reset();
        seen.events.clear();
        seen.recovered.clear();
        Start(Settings());
        StopAndFinish();
    }
};

TEST_F(StationJournalTest, ANoteLeftOverBecomesOneUnknownRowAtTheNextStartAndNoneAfter) {
    WriteFile(Log(), station::kUnitLogHeader);
    LeaveNote(std::string(kNotedId) + ".json", NoteText(kNotedId));
    StartAndStop();

    ASSERT_EQ(seen.recovered.size(), 1u);
    const station::UnitRecord& row = seen.recovered[0];
    EXPECT_EQ(seen.events, (std::vector<std::string>{"began", "recovered hidraw7", "ended"}));
    const std::string expected = "2026-12-15T16:00:00Z,fw.hex,1A2B,hidraw7,1-4,S7,Block64,"
                                 "unknown,0,0,0,the station stopped while this unit was being "
                                 "flashed,unknown,line-1," + std::string(kNotedId) + ",\n";
    EXPECT_EQ(station::UnitLogLine(row), expected);
    EXPECT_EQ(ReadFile(Log()), station::kUnitLogHeader + expected);
    EXPECT_TRUE(NotesIn(Journal()).empty());

    StartAndStop();
    EXPECT_TRUE(seen.recovered.empty());
    EXPECT_EQ(ReadFile(Log()), station::kUnitLogHeader + expected);
}

// The row a leftover note became is in the log, so it goes to the record too, under the
// note's record_id.
TEST_F(StationJournalTest, TheRowOfALeftoverNoteGoesToTheRecord) {
    WriteFile(Log(), station::kUnitLogHeader);
    LeaveNote(std::string(kNotedId) + ".json", NoteText(kNotedId));
    record = &kept;
    StartAndStop();
    ASSERT_EQ(kept.added.size(), 1u);
    EXPECT_EQ(kept.added[0].recordId, kNotedId);
    EXPECT_EQ(station::UnitLogLine(kept.added[0]), station::UnitLogLine(seen.recovered.at(0)));
}

// A station stopped after a unit's row was written but before its note was removed: the row
// is there once.
TEST_F(StationJournalTest, ANoteWhoseRowIsLoggedAlreadyIsOnlyRemoved) {
    station::UnitRecord logged;
    logged.outcome.code = DownloadCode::kSent;
    logged.outcome.device.path = "hidraw7";
    logged.recordId = kNotedId;
    const std::string before = station::kUnitLogHeader + station::UnitLogLine(logged);
    WriteFile(Log(), before);
    LeaveNote(std::string(kNotedId) + ".json", NoteText(kNotedId));
    StartAndStop();
    EXPECT_TRUE(seen.recovered.empty());
    EXPECT_EQ(ReadFile(Log()), before);
    EXPECT_TRUE(NotesIn(Journal()).empty());
}

// A note that does not read was cut short as it was written, before its unit had begun; and
// another program's file in the folder is left alone.
TEST_F(StationJournalTest, ANoteCutShortGivesNoRowAndGoes) {
    const std::string text = NoteText(kNotedId);
    LeaveNote(std::string(kNotedId) + ".json", text.substr(0, text.size() / 2));
    LeaveNote("README", "not a note");
    StartAndStop();
    EXPECT_TRUE(seen.recovered.empty());
    EXPECT_EQ(ReadFile(Log()), station::kUnitLogHeader);
    EXPECT_EQ(NotesIn(Journal()), std::vector<std::string>{"README"});
}

// While a unit runs its note is on the disk under the record_id its row then gets.
TEST_F(StationJournalTest, ARunningUnitIsNotedUntilItsRowIsLogged) {
    SimulatedInterface locked = UnitAt("hidraw1", "S1");
    locked.canOpen = false;  // runs until its open grace ends
    sim.Add(locked);
    Start(Settings(1));
    ASSERT_TRUE(clock.WaitForSleepers(1));
    const std::vector<std::string> notes = NotesIn(Journal());
    ASSERT_EQ(notes.size(), 1u);
    clock.Advance(3000ms);
    Finish();
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_EQ(notes[0], seen.ends[0].record.recordId + ".json");
    EXPECT_EQ(RowsWith(ReadFile(Log()), seen.ends[0].record.recordId), 1u);
    EXPECT_TRUE(NotesIn(Journal()).empty());
}

// A unit's texts are bytes, not always text: a note gives them back as they were.
TEST_F(StationJournalTest, ANoteKeepsEveryByteOfTheUnitsTexts) {
    station::UnitNote note;
    note.recordId = kNotedId;
    note.started = std::chrono::system_clock::time_point(std::chrono::seconds(1797350400));
    note.file = "=cmd|calc,\".hex";
    note.checksum = "1A2B";
    note.station = "line\n1";
    note.device.path = "/dev/hidraw7";
    note.device.usbPort = "";
    constexpr char kAwkward[] = "\xC3(\x1B[2J\xED\xA0\x80\\\0z";  // no UTF-8, NUL
    note.device.serialNumber = std::string(kAwkward, sizeof kAwkward - 1);
    note.device.kind = DeviceKind::kChunk8;
    station::StationJournal journal;
    std::string error;
    ASSERT_EQ(journal.Open(Log(), error), station::JournalOpen::kOpen) << error;
    ASSERT_TRUE(journal.Note(note, error)) << error;
    const std::vector<station::UnitNote> left = journal.Leftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].recordId, note.recordId);
    EXPECT_EQ(left[0].started, note.started);
    EXPECT_EQ(left[0].file, note.file);
    EXPECT_EQ(left[0].checksum, note.checksum);
    EXPECT_EQ(left[0].station, note.station);
    EXPECT_EQ(left[0].device.path, note.device.path);
    EXPECT_EQ(left[0].device.usbPort, note.device.usbPort);
    EXPECT_EQ(left[0].device.serialNumber, note.device.serialNumber);
    EXPECT_EQ(left[0].device.kind, note.device.kind);
}

// Another station on the same log (or `record push`) would take the running units' notes
// for leftovers: while one station runs, the journal is its alone.
TEST_F(StationJournalTest, TheJournalIsTheRunningStationsAlone) {
    std::string error;
    {
        station::StationJournal held;
        ASSERT_EQ(held.Open(Log(), error), station::JournalOpen::kOpen) << error;
        const int unit = sim.Add(UnitAt("hidraw1", "S1"));
        Start(Settings());
        const station::Summary summary = Finish();
        EXPECT_FALSE(summary.begun);
        ASSERT_EQ(seen.logFailures.size(), 1u);
        EXPECT_NE(seen.logFailures[0].error.find("another station runs on this log"),
                  std::string::npos);
        EXPECT_EQ(sim.State(unit).opens, 0);
    }
    station.reset();
    seen.logFailures.clear();
    seen.events.clear();
    Start(Settings());  // the lock went with its holder
    station::StationJournal second;
    EXPECT_EQ(second.Open(Log(), error), station::JournalOpen::kHeld);
    std::vector<station::UnitRecord> recovered;
    EXPECT_EQ(station::RecoverUnfinishedOf(Log(), recovered, error), station::JournalOpen::kHeld);
    StopAndFinish();
    EXPECT_TRUE(seen.logFailures.empty());
}

TEST_F(StationJournalTest, AJournalThatIsNoFolderFlashesNothing) {
    WriteFile(Journal(), "a file where the folder goes");
    const int unit = sim.Add(UnitAt("hidraw1", "S1"));
    Start(Settings());
    const station::Summary summary = Finish();
    EXPECT_FALSE(summary.begun);
    ASSERT_EQ(seen.logFailures.size(), 1u);
    EXPECT_EQ(seen.logFailures[0].stage, station::LogStage::kOpen);
    EXPECT_NE(seen.logFailures[0].error.find("units.csv.journal"), std::string::npos);
    EXPECT_EQ(sim.State(unit).opens, 0);
}

TEST_F(StationJournalTest, WithoutALogNothingIsNoted) {
    sim.Add(UnitAt("hidraw1", "S1"));
    station::StationSettings settings;
    settings.count = 1;
    Start(settings);
    Finish();
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_TRUE(station::IsRecordId(seen.ends[0].record.recordId));
}

}  // namespace
}  // namespace fwu::test
