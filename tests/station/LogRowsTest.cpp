/*
 * Checks how a unit log is read back: a field's guard and \xNN escapes undone, a CSV line split by
 * its quotes, a record id derived from station, line number and row text, and a whole file read
 * into rows. The file cases write a CSV into the test temp folder, named after the running test,
 * so each case reads only its own file. ReadLogRows is expected to find columns by the header's
 * names, fill in a missing station and record id, list damaged lines by number, flag a torn last
 * line, and refuse a file that is no unit log.
 */
#include "LogRows.h"

#include <fstream>

#include <gtest/gtest.h>

#include "RecordId.h"

namespace fwu::record {
namespace {

// Each pair is the text as logged and the value expected back; escapes that would not give UTF-8
// text, that give a NUL, or that are cut short are expected to stay as logged.
TEST(LogRows, GuardedFieldsComeBackAsTheUnitGaveThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"SN-1", "SN-1"},
        {"'=1+2", "=1+2"},                 // the guard before a formula
        {"'-5", "-5"},
        {"'\\x09tab", "\ttab"},            // a TAB, guarded and escaped
        {"'quoted'", "'quoted'"},          // a quote that guards nothing stays
        {"a\\x0Ab", "a\nb"},
        {"back\\x5Cslash", "back\\slash"},
        {"\\x5Cx41", "\\x41"},             // an escaped backslash is not an escape's start
        {"Ünïcødé ✓", "Ünïcødé ✓"},
        {"broken \\xC3 utf-8", "broken \\xC3 utf-8"},  // no UTF-8: stays escaped
        {"nul \\x00 byte", "nul \\x00 byte"},          // the database's text holds no NUL
        {"short \\x4", "short \\x4"},
    };
    for (const auto& [logged, given] : cases) {
        EXPECT_EQ(UnescapedLogField(logged), given) << logged;
    }
}

TEST(LogRows, CsvLinesSplitAsTheLogQuotesThem) {
    std::vector<std::string> fields;
    // A quoted field may hold a comma, a doubled quote stands for one quote, and an empty quoted
    // field gives the same empty string as an empty unquoted one.
    ASSERT_TRUE(SplitCsvLine(R"(a,"b,c","say ""hi""",,"")", fields));
    EXPECT_EQ(fields, (std::vector<std::string>{"a", "b,c", R"(say "hi")", "", ""}));
    // An unclosed quote and text after a closing quote are both expected to make the split fail.
    EXPECT_FALSE(SplitCsvLine(R"(a,"open)", fields));
    EXPECT_FALSE(SplitCsvLine(R"(a,"closed"junk,b)", fields));
}

// Station, line number and row text each change the id, down to a trailing space in the row.
TEST(LogRows, DerivedIdsAreStableAndTellRowsApart) {
    const std::string id = station::DerivedRecordId("line1", 2, "row");
    EXPECT_TRUE(station::IsRecordId(id));
    // Index 14 is the first character of the third group in the 8-4-4-4-12 form (8 + 1 + 4 + 1).
    EXPECT_EQ(id[14], '5');  // the name-based version
    EXPECT_EQ(id, station::DerivedRecordId("line1", 2, "row"));
    EXPECT_NE(id, station::DerivedRecordId("line2", 2, "row"));
    EXPECT_NE(id, station::DerivedRecordId("line1", 3, "row"));
    EXPECT_NE(id, station::DerivedRecordId("line1", 2, "row "));
    // Lengths keep the parts apart: "line1" + line 23 is not "line12" + line 3.
    EXPECT_NE(station::DerivedRecordId("line1", 23, "x"), station::DerivedRecordId("line12", 3, "x"));
}

class LogFile : public ::testing::Test {
protected:
    // Binary mode keeps line ends exactly as given, which the CR LF row in ColumnsAreTakenByName
    // relies on.
    std::filesystem::path Write(const std::string& text) {
        const auto path = std::filesystem::path(::testing::TempDir()) /
                          (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".csv");
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// Every column the tests expect ReadLogRows to locate by name.
constexpr const char* kHeader =
    "time,file,checksum,path,port,serial,kind,result,reports_sent,reports_total,duration_ms,"
    "reason,reason_code,station,record_id\n";

TEST_F(LogFile, ColumnsAreTakenByName) {
    const auto path = Write(std::string(kHeader) +
        "2026-01-02T03:04:05Z,fw.hex,C000,sim0,1-1,SN-1,Block64,ok,257,257,12,,,line9,"
        "0b4f3a5e-8f1c-4d2b-9a6e-1c2d3e4f5a6b\r\n"
        "2026-01-02T03:04:06Z,fw.hex,C000,sim0,1-1,SN-2,Block64,error,3,257,12,gone,gone,,\n");
    LogRead read;
    std::string error;
    ASSERT_TRUE(ReadLogRows(path, "default", read, error)) << error;
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].station, "line9");
    EXPECT_EQ(read.rows[0].recordId, "0b4f3a5e-8f1c-4d2b-9a6e-1c2d3e4f5a6b");
    // An empty reason_code column gives no value, not an empty one.
    EXPECT_FALSE(read.rows[0].reasonCode);
    // An empty station column takes the default passed to ReadLogRows.
    EXPECT_EQ(read.rows[1].station, "default");
    EXPECT_EQ(read.rows[1].recordId,
              station::DerivedRecordId("default", 3,
                              "2026-01-02T03:04:06Z,fw.hex,C000,sim0,1-1,SN-2,Block64,error,3,"
                              "257,12,gone,gone,,"));
    EXPECT_EQ(read.rows[1].reasonCode, "gone");
    EXPECT_TRUE(read.problems.empty());
    EXPECT_FALSE(read.tornEnd);
}

TEST_F(LogFile, DamagedLinesAreToldByNumber) {
    const auto path = Write(std::string(kHeader) +
        "2026-01-02T03:04:05Z,fw.hex,C000,sim0,1-1,SN-1,Block64,ok,257,257,12,,,,\n"
        "2026-01-02 03:04:05,fw.hex,C000,sim0,1-1,SN-1,Block64,ok,257,257,12,,,,\n"
        "2026-01-02T03:04:05Z,fw.hex,C000,sim0,1-1,SN-1,Block64,ok,-1,257,12,,,,\n"
        "too,few\n"
        "2026-01-02T03:04:05Z,fw.hex,C000,sim0,1-1,SN-1,Blo");
    LogRead read;
    std::string error;
    ASSERT_TRUE(ReadLogRows(path, "s", read, error));
    EXPECT_EQ(read.rows.size(), 1u);
    ASSERT_EQ(read.problems.size(), 3u);
    EXPECT_EQ(read.problems[0].line, 3u);
    EXPECT_EQ(read.problems[1].line, 4u);
    EXPECT_EQ(read.problems[2].line, 5u);
    EXPECT_TRUE(read.tornEnd);
}

TEST_F(LogFile, AFileThatIsNoUnitLogIsRefused) {
    LogRead read;
    std::string error;
    // A header without the log's columns and an empty file are both refused; a folder gets its own
    // message.
    EXPECT_FALSE(ReadLogRows(Write("time,serial\n"), "s", read, error));
    EXPECT_NE(error.find("not a unit log"), std::string::npos);
    EXPECT_FALSE(ReadLogRows(Write(""), "s", read, error));
    EXPECT_FALSE(ReadLogRows(::testing::TempDir(), "s", read, error));
    EXPECT_EQ(error, "not a regular file");
}

}  // namespace
}  // namespace fwu::record
