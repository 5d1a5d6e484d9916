// The first two and the last report of each kind, written out byte for byte, for an image
// whose every byte tells its address. Nothing here comes from the framing code: a change to
// a start constant, an offset byte or the padding fails this test.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Downloader.h"
#include "EngineTestSupport.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

// image[i] = 3i + i/256 (mod 256): neighbouring bytes and neighbouring blocks differ.
Image GoldenImage() {
    Image image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 3 + (i >> 8));
    }
    return image;
}

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    char digits[3];
    for (const std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", unsigned{byte});
        text += digits;
    }
    return text;
}

struct Golden {
    DeviceKind kind;
    const char* first;  // at report length 65
    const char* second;
    const char* last;
};

const Golden kGolden[] = {
    {DeviceKind::kBlock64,
     "005AA53CC369960FF0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0"
     "F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0F0",
     "00000306090C0F1215181B1E2124272A2D303336393C3F4245484B4E5154575A5D"
     "606366696C6F7275787B7E8184878A8D909396999C9FA2A5A8ABAEB1B4B7BABD",
     "007F8285888B8E9194979A9DA0A3A6A9ACAFB2B5B8BBBEC1C4C7CACDD0D3D6D9DC"
     "DFE2E5E8EBEEF1F4F7FAFD000306090C0F1215181B1E2124272A2D303336393C"},
    {DeviceKind::kChunk8,
     "005AA53CC369960FE1000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000",
     "00000306090C0F1215000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000",
     "00272A2D303336393C000000000000000000000000000000000000000000000000"
     "0000000000000000000000000000000000000000000000000000000000000000"},
    {DeviceKind::kAddressed32,
     "000000000306090C0F1215181B1E2124272A2D303336393C3F4245484B4E515457"
     "5A5D000000000000000000000000000000000000000000000000000000000000",
     "000020606366696C6F7275787B7E8184878A8D909396999C9FA2A5A8ABAEB1B4B7"
     "BABD000000000000000000000000000000000000000000000000000000000000",
     "003FE0DFE2E5E8EBEEF1F4F7FAFD000306090C0F1215181B1E2124272A2D303336"
     "393C000000000000000000000000000000000000000000000000000000000000"},
};

// A longer report carries the same bytes and zeros after them: 15 more bytes at L = 80.
const std::string kPadding80(30, '0');

std::vector<std::vector<std::uint8_t>> Download(DeviceKind kind, std::uint16_t length) {
    SimulatedTransport sim;
    sim.AddDevice(kind, length);
    CDownloader downloader(sim);
    test::LoadImage(downloader, GoldenImage());
    downloader.FindDevice();
    EXPECT_TRUE(downloader.Download()) << downloader.GetDownloadError();
    return sim.State(0).reports;
}

TEST(GoldenReports, FirstSecondAndLastReportOfEveryKind) {
    for (const Golden& golden : kGolden) {
        for (const std::uint16_t length : {std::uint16_t{65}, std::uint16_t{80}}) {
            const auto reports = Download(golden.kind, length);
            ASSERT_GE(reports.size(), 3u);
            const std::string padding = length == 80 ? kPadding80 : std::string();
            SCOPED_TRACE(std::string(KindName(golden.kind)) + " L=" + std::to_string(length));
            EXPECT_EQ(Hex(reports[0]), golden.first + padding);
            EXPECT_EQ(Hex(reports[1]), golden.second + padding);
            EXPECT_EQ(Hex(reports.back()), golden.last + padding);
        }
    }
}

}  // namespace
}  // namespace fwu
