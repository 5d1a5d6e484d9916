// The device model: what it accepts, what it refuses, and the image it puts together.
#include <vector>

#include <gtest/gtest.h>

#include "DeviceModel.h"
#include "ReportFraming.h"

namespace fwu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills the image so that equal low offsets in different 256-byte blocks hold different bytes: i =
// 0x000 gives 0x00 and i = 0x100 gives 0x02. A chunk stored at the wrong place therefore shows as
// a mismatch.
Image Pattern() {
    Image image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i ^ (i >> 7));
    return image;
}

// Builds report number index of a correct download of image for kind, length bytes long. The
// default Pattern() is evaluated afresh on each call.
Bytes Report(DeviceKind kind, int index, std::size_t length, const Image& image = Pattern()) {
    Bytes report(length);
    BuildReport(kind, index, image, report);
    return report;
}

// Feeds reports 0 .. count-1 of a correct download.
void Feed(DeviceModel& model, DeviceKind kind, int count, std::size_t length) {
    for (int index = 0; index < count; ++index) {
        // A fatal ASSERT inside a void helper returns only from Feed, so the calling test keeps
        // running and its later checks report the damage.
        ASSERT_TRUE(model.Receive(Report(kind, index, length))) << model.Error();
    }
}

// For each of the four kinds, all reports but the last must leave the model incomplete, and the
// last must complete it with Pattern() reassembled.
TEST(DeviceModel, ReassemblesAWholeDownload) {
    for (const DeviceKind kind : {DeviceKind::kBlock64, DeviceKind::kChunk8,
                                  DeviceKind::kAddressed32, DeviceKind::kAddressed32B}) {
        // 65 is the report length the model expects; every fed report has that length, and a
        // shorter one is refused as in ShortReport.
        DeviceModel model(kind, 65);
        Feed(model, kind, ReportCount(kind) - 1, 65);
        EXPECT_FALSE(model.Complete()) << KindName(kind);
        ASSERT_TRUE(model.Receive(Report(kind, ReportCount(kind) - 1, 65))) << model.Error();
        EXPECT_TRUE(model.Complete()) << KindName(kind);
        EXPECT_EQ(model.ReceivedImage(), Pattern()) << KindName(kind);
        EXPECT_EQ(model.ReportsReceived(), ReportCount(kind));
    }
}

// Addressed32 data reports advance 0x20 bytes each, as SkippedOffset's message shows, so two
// reports fill 0x00..0x3F and everything after stays 0xFF.
TEST(DeviceModel, ImageNotYetReceivedIsErased) {
    DeviceModel model(DeviceKind::kAddressed32, 35);
    Feed(model, DeviceKind::kAddressed32, 2, 35);
    const Image& image = model.ReceivedImage();
    EXPECT_EQ(image[63], Pattern()[63]);
    EXPECT_EQ(image[64], 0xFF);
    EXPECT_EQ(image[0x3FFF], 0xFF);
}

// error is the exact expected message. Messages count reports from 1, so goodBefore = 3 makes the
// bad report "report 4".
struct BadReport {
    const char* name;
    DeviceKind kind;
    int goodBefore;  // correct reports fed first
    Bytes report;
    const char* error;
};

// gtest finds this overload by argument lookup and prints a failing parameter by its name instead
// of its bytes.
void PrintTo(const BadReport& c, std::ostream* os) { *os << c.name; }

// With and Truncated take the report by value, so each case alters its own copy of a correct
// report.
Bytes With(Bytes report, std::size_t at, std::uint8_t value) {
    report[at] = value;
    return report;
}

Bytes Truncated(Bytes report, std::size_t length) {
    report.resize(length);
    return report;
}

class RefusedReport : public testing::TestWithParam<BadReport> {};

TEST_P(RefusedReport, IsAProtocolErrorThatSticks) {
    const BadReport& c = GetParam();
    DeviceModel model(c.kind, 65);
    Feed(model, c.kind, c.goodBefore, 65);
    EXPECT_FALSE(model.Receive(c.report));
    EXPECT_TRUE(model.HasError());
    EXPECT_EQ(model.Error(), c.error);
    // A refused report is not counted.
    EXPECT_EQ(model.ReportsReceived(), c.goodBefore);
    // A device in error takes nothing more, not even a correct report.
    EXPECT_FALSE(model.Receive(Report(c.kind, c.goodBefore % ReportCount(c.kind), 65)));
    EXPECT_FALSE(model.Complete());
    EXPECT_EQ(model.Error(), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedReport,
    testing::Values(
        BadReport{"ShortReport", DeviceKind::kBlock64, 0,
                  Truncated(Report(DeviceKind::kBlock64, 0, 65), 64),
                  "report 1: length 64, expected 65"},
        BadReport{"ReportId", DeviceKind::kChunk8, 3, With(Report(DeviceKind::kChunk8, 3, 65), 0, 2),
                  "report 4: report ID 2, expected 0"},
        BadReport{"NoStartBlock", DeviceKind::kBlock64, 0, Report(DeviceKind::kBlock64, 1, 65),
                  "report 1: not the Block64 start block"},
        BadReport{"Chunk8GetsBlock64Start", DeviceKind::kChunk8, 0,
                  Report(DeviceKind::kBlock64, 0, 65), "report 1: not the Chunk8 start marker"},
        BadReport{"Block64GetsChunk8Start", DeviceKind::kBlock64, 0,
                  Report(DeviceKind::kChunk8, 0, 65), "report 1: not the Block64 start block"},
        BadReport{"SkippedOffset", DeviceKind::kAddressed32, 1,
                  Report(DeviceKind::kAddressed32, 2, 65),
                  "report 2: offset 0x0040, expected 0x0020 (data report 1)"},
        BadReport{"Padding", DeviceKind::kAddressed32, 0,
                  With(Report(DeviceKind::kAddressed32, 0, 65), 64, 1),
                  "report 1: byte 64 past the layout is not 0"},
        BadReport{"StartPadding", DeviceKind::kChunk8, 0,
                  With(Report(DeviceKind::kChunk8, 0, 65), 9, 0xFF),
                  "report 1: byte 9 past the layout is not 0"},
        BadReport{"AfterTheLast", DeviceKind::kAddressed32, 512,
                  Report(DeviceKind::kAddressed32, 0, 65),
                  "report 513: received after the last report"}),
    [](const testing::TestParamInfo<BadReport>& param) { return param.param.name; });

// A 33-byte length is refused before any content check, and the message names the layout it cannot
// hold.
TEST(DeviceModel, LengthTooSmallForTheLayoutIsRefused) {
    DeviceModel model(DeviceKind::kAddressed32, 33);
    EXPECT_FALSE(model.Receive(Bytes(33, 0)));
    EXPECT_EQ(model.Error(), "report 1: length 33 cannot hold the Addressed32 layout");
}

// With 9-byte Chunk8 reports, an 8-byte report after five good ones puts the model in error. Reset
// clears the error, the count and the image (back to 0xFF), and a full download then completes.
TEST(DeviceModel, ResetStartsOver) {
    DeviceModel model(DeviceKind::kChunk8, 9);
    Feed(model, DeviceKind::kChunk8, 5, 9);
    EXPECT_FALSE(model.Receive(Bytes(8, 0)));
    model.Reset();
    EXPECT_FALSE(model.HasError());
    EXPECT_EQ(model.ReportsReceived(), 0);
    EXPECT_EQ(model.ReceivedImage()[0], 0xFF);
    Feed(model, DeviceKind::kChunk8, ReportCount(DeviceKind::kChunk8), 9);
    EXPECT_TRUE(model.Complete());
}

}  // namespace
}  // namespace fwu
