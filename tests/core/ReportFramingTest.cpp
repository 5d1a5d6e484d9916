// Report layouts, report counts and progress steps of the three framings, and the device
// kind table's look-ups.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceKinds.h"
#include "DeviceModel.h"
#include "EngineTestSupport.h"
#include "ReportFraming.h"

namespace fwu {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds report `index` for `kind` into `length` bytes and returns the whole buffer, so padding
// past the layout can be checked.
Bytes Build(DeviceKind kind, int index, const Image& image, std::size_t length) {
    Bytes report(length, 0xCC);  // anything the builder leaves alone shows up
    BuildReport(kind, index, image, report);
    return report;
}

Bytes Slice(const Image& image, std::size_t from, std::size_t count) {
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(from),
                 image.begin() + static_cast<std::ptrdiff_t>(from + count));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// One kind at one report length; reportCount includes a start report where the kind has one:
// Block64 is 1 + 16,384 / 64 = 257, Chunk8 1 + 16,384 / 8 = 2,049, Addressed32 16,384 / 32 = 512
// with none.
struct FramingCase {
    DeviceKind kind;
    std::size_t length;
    int reportCount;
    std::size_t layoutEnd;  // first byte past the layout
};

// Lets gtest name a failing parameter by kind and length instead of printing its bytes.
void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << KindName(c.kind) << " L=" << c.length;
}

class FramingTable : public testing::TestWithParam<FramingCase> {};

// Every report of a whole download, fed to the device model, must be accepted and give back
// the image; bytes past the layout must be 0 in every report.
TEST_P(FramingTable, WholeDownloadReassemblesAndPadsWithZeros) {
    const FramingCase c = GetParam();
    const Image image = test::PatternImage();
    ASSERT_EQ(ReportCount(c.kind), c.reportCount);
    // The layout ends at the kind's minimum report length, so in a 200-byte Block64 report, bytes
    // 65 to 199 are padding that must read 0.
    ASSERT_EQ(static_cast<std::size_t>(FramingOf(c.kind).minReportLength), c.layoutEnd);
    DeviceModel model(c.kind, c.length);
    for (int index = 0; index < c.reportCount; ++index) {
        const Bytes report = Build(c.kind, index, image, c.length);
        ASSERT_EQ(report[0], 0x00) << "report " << index;
        ASSERT_TRUE(std::all_of(report.begin() + static_cast<std::ptrdiff_t>(c.layoutEnd),
                                report.end(), [](std::uint8_t b) { return b == 0; }))
            << "report " << index;
        // Reports go to the model in index order; a false Receive stops the test with the model's
        // own error.
        ASSERT_TRUE(model.Receive(report)) << model.Error();
    }
    // After the last report the model must be complete and its reassembled bytes equal the source
    // image.
    EXPECT_TRUE(model.Complete());
    EXPECT_EQ(model.ReceivedImage(), image);
}

INSTANTIATE_TEST_SUITE_P(
    KindByLength, FramingTable,
    testing::Values(FramingCase{DeviceKind::kBlock64, 65, 257, 65},
                    FramingCase{DeviceKind::kBlock64, 200, 257, 65},
                    FramingCase{DeviceKind::kChunk8, 9, 2049, 9},
                    FramingCase{DeviceKind::kChunk8, 65, 2049, 9},
                    FramingCase{DeviceKind::kAddressed32, 35, 512, 35},
                    FramingCase{DeviceKind::kAddressed32, 65, 512, 35},
                    FramingCase{DeviceKind::kAddressed32B, 35, 512, 35},
                    FramingCase{DeviceKind::kAddressed32B, 64, 512, 35}));

// The Block64 start report is ID byte 0 and then the start block, whose bytes from 8 on repeat its
// byte 7.
TEST(StartReports, Block64StartBlockIsMarkerThenItsLastByte) {
    const Bytes report = Build(DeviceKind::kBlock64, 0, test::PatternImage(), 65);
    EXPECT_EQ(report[0], 0x00);
    EXPECT_TRUE(std::equal(kBlock64StartBlock.begin(), kBlock64StartBlock.end(),
                           report.begin() + 1));
    const std::uint8_t last = kBlock64StartBlock[7];
    EXPECT_TRUE(std::all_of(kBlock64StartBlock.begin() + 8, kBlock64StartBlock.end(),
                            [last](std::uint8_t b) { return b == last; }));
    // The marker is not itself a run of one byte, or the block would carry no marker at all.
    EXPECT_NE(kBlock64StartBlock[6], last);
}

// The Chunk8 start report is 9 bytes: ID byte 0 and an 8-byte marker whose first seven bytes are
// Block64's and whose eighth is not.
TEST(StartReports, Chunk8MarkerSharesSevenBytesAndDiffersInTheEighth) {
    const Bytes report = Build(DeviceKind::kChunk8, 0, test::PatternImage(), 9);
    EXPECT_EQ(report, Concat({{0x00}, Bytes(kChunk8StartMarker.begin(), kChunk8StartMarker.end())}));
    EXPECT_TRUE(std::equal(kChunk8StartMarker.begin(), kChunk8StartMarker.begin() + 7,
                           kBlock64StartBlock.begin()));
    EXPECT_NE(kChunk8StartMarker[7], kBlock64StartBlock[7]);
}

// Block64 and Chunk8 data start at index 1, so index k carries bytes from (k − 1) × size: 255 × 64
// = 0x3FC0, 2,047 × 8 = 0x3FF8; Addressed32 starts at index 0 with k × 32 as a big-endian address:
// 8 × 32 = 0x0100, 511 × 32 = 0x3FE0.
TEST(DataReports, KnownReports) {
    const Image image = test::PatternImage();
    EXPECT_EQ(Build(DeviceKind::kBlock64, 1, image, 65), Concat({{0x00}, Slice(image, 0, 64)}));
    EXPECT_EQ(Build(DeviceKind::kBlock64, 256, image, 65),
              Concat({{0x00}, Slice(image, 0x3FC0, 64)}));
    EXPECT_EQ(Build(DeviceKind::kChunk8, 2, image, 9), Concat({{0x00}, Slice(image, 8, 8)}));
    EXPECT_EQ(Build(DeviceKind::kChunk8, 2048, image, 9),
              Concat({{0x00}, Slice(image, 0x3FF8, 8)}));
    EXPECT_EQ(Build(DeviceKind::kAddressed32, 0, image, 35),
              Concat({{0x00, 0x00, 0x00}, Slice(image, 0, 32)}));
    EXPECT_EQ(Build(DeviceKind::kAddressed32, 8, image, 35),
              Concat({{0x00, 0x01, 0x00}, Slice(image, 0x100, 32)}));
    EXPECT_EQ(Build(DeviceKind::kAddressed32, 511, image, 35),
              Concat({{0x00, 0x3F, 0xE0}, Slice(image, 0x3FE0, 32)}));
}

TEST(DataReports, Addressed32ReportOneOfAnErasedImage) {
    Image erased;
    erased.fill(0xFF);
    // 3 + 32 + 30 = 65 bytes: ID byte, address 0x0020 for index 1, 32 erased bytes, then 30 bytes
    // of zero padding; Addressed32B must build the same.
    const Bytes expected = Concat({{0x00, 0x00, 0x20}, Bytes(32, 0xFF), Bytes(30, 0x00)});
    EXPECT_EQ(Build(DeviceKind::kAddressed32, 1, erased, 65), expected);
    EXPECT_EQ(Build(DeviceKind::kAddressed32B, 1, erased, 65), expected);
}

// Progress is out of 10,000, and the listed values fit k × 10,000 / N rounded down, N being 256,
// 2,048 or 512 data reports: Chunk8 after one gives 10,000 / 2,048 = 4.88, so 4.
TEST(Progress, StepsAndLastDataReport) {
    struct Case {
        DeviceKind kind;
        int k;
        int progress;
    };
    for (const Case c : {Case{DeviceKind::kBlock64, 0, 0}, Case{DeviceKind::kBlock64, 1, 39},
                         Case{DeviceKind::kBlock64, 255, 9960}, Case{DeviceKind::kChunk8, 1, 4},
                         Case{DeviceKind::kChunk8, 2047, 9995},
                         Case{DeviceKind::kAddressed32, 1, 19},
                         Case{DeviceKind::kAddressed32, 511, 9980},
                         Case{DeviceKind::kAddressed32B, 511, 9980}}) {
        EXPECT_EQ(ProgressAfterDataReport(c.kind, c.k), c.progress)
            << KindName(c.kind) << " k=" << c.k;
    }
}

TEST(DeviceKindTable, LookUpsFollowTheTable) {
    for (const DeviceKindRow& row : kDeviceKindTable) {
        EXPECT_EQ(KindOf(row.vendorId, row.productId), row.kind);
    }
    // 1D79:0103 is in no row, and 0055:0F0D is the Block64 pair 0F0D:0055 with its halves swapped,
    // so order counts.
    EXPECT_EQ(KindOf(0x1D79, 0x0103), std::nullopt);
    EXPECT_EQ(KindOf(0x0055, 0x0F0D), std::nullopt);
    for (const DeviceKind kind : {DeviceKind::kBlock64, DeviceKind::kChunk8,
                                  DeviceKind::kAddressed32, DeviceKind::kAddressed32B}) {
        EXPECT_EQ(ParseKindName(KindName(kind)), kind) << KindName(kind);
    }
    // A lower-case name parses too; a name one character short, or an empty one, does not.
    EXPECT_EQ(ParseKindName("addressed32b"), DeviceKind::kAddressed32B);
    EXPECT_EQ(ParseKindName("addressed3"), std::nullopt);
    EXPECT_EQ(ParseKindName(""), std::nullopt);
}

}  // namespace
}  // namespace fwu
