// CDownloader's image side: the fresh state, loads that set the loaded flag, and failed loads
// and saves that must leave the image, its checksum and the flag exactly as they were.
#include <gtest/gtest.h>

#include "Downloader.h"
#include "ImageTestFiles.h"

namespace fwu {
namespace {

using test::HexRecord;
using test::ImageWith;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// A system without any HID interface: the image side never touches the device.
class NoDevices : public HidTransport {
public:
    InterfaceList ListInterfaces() override { return {ListEnd::kNoList, "no list", {}}; }
    OpenResult Open(const std::string&) override { return {nullptr, "no device"}; }
    void Trace(std::string_view) override {}
};

class DownloaderImageTest : public ::testing::Test {
protected:
    NoDevices transport;
    CDownloader downloader{transport};
    TempDir dir;
};

TEST_F(DownloaderImageTest, FreshImageIsAllFFAndNotLoaded) {
    EXPECT_EQ(downloader.GetChecksum(), 0xC000);
    EXPECT_FALSE(downloader.IsFileLoaded());
    EXPECT_TRUE(downloader.GetImage() == ImageWith(kHexFill));

    ASSERT_TRUE(downloader.SaveBinFile(dir / "fresh.bin"));
    EXPECT_EQ(ReadFile(dir / "fresh.bin"), std::string(kImageSize, '\xFF'));
    EXPECT_FALSE(downloader.IsFileLoaded());  // saving loads nothing
}

TEST_F(DownloaderImageTest, EmptyRawFileLoadsAllZero) {
    WriteFile(dir / "empty.bin", "");
    ASSERT_TRUE(downloader.LoadBinFile(dir / "empty.bin"));
    EXPECT_TRUE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetChecksum(), 0x0000);
}

TEST_F(DownloaderImageTest, EndOfFileOnlyHexLoadsAllFF) {
    WriteFile(dir / "eof.hex", ":00000001FF\r\n");
    ASSERT_TRUE(downloader.LoadHexFile(dir / "eof.hex"));
    EXPECT_TRUE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetChecksum(), 0xC000);
    EXPECT_EQ(downloader.GetFileReport().endType, 1);
}

TEST_F(DownloaderImageTest, HexSavedAndLoadedAsRawGivesTheSameImage) {
    WriteFile(dir / "app.hex", ":020000040000FA\n" + HexRecord(0, 0x100, {1, 2, 3}) + "\n");
    ASSERT_TRUE(downloader.LoadHexFile(dir / "app.hex"));
    ASSERT_TRUE(downloader.SaveBinFile(dir / "app.bin"));

    NoDevices otherTransport;
    CDownloader other(otherTransport);
    ASSERT_TRUE(other.LoadBinFile(dir / "app.bin"));
    EXPECT_TRUE(other.GetImage() == downloader.GetImage());
    EXPECT_EQ(other.GetChecksum(), downloader.GetChecksum());
    EXPECT_EQ(other.GetChecksum(), (0xC000 - 3 * 0xFF + 6) & 0xFFFF);
}

struct FailingLoad {
    const char* name;
    bool hex;
    std::string content;  // written to the file; "<dir>" passes the folder, "<gone>" no file
    FileResult result;
};

class FailedLoadTest : public DownloaderImageTest,
                       public ::testing::WithParamInterface<FailingLoad> {};

TEST_P(FailedLoadTest, LeavesImageChecksumAndFlagAsTheyWere) {
    const FailingLoad& c = GetParam();
    WriteFile(dir / "good.hex", HexRecord(0, 0x20, {0xDE, 0xAD}) + "\n");
    ASSERT_TRUE(downloader.LoadHexFile(dir / "good.hex"));
    const Image before = downloader.GetImage();
    const int checksum = downloader.GetChecksum();

    std::filesystem::path path = dir / "bad.file";
    if (c.content == "<dir>") {
        path = dir.Path();
    } else if (c.content == "<gone>") {
        WriteFile(path, ":00000001FF\n");
        std::filesystem::remove(path);  // a file that vanished after it was chosen
    } else {
        WriteFile(path, c.content);
    }
    const bool ok = c.hex ? downloader.LoadHexFile(path) : downloader.LoadBinFile(path);

    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.GetFileReport().result, c.result);
    EXPECT_FALSE(downloader.GetFileReport().message.empty());
    EXPECT_TRUE(downloader.GetImage() == before);
    EXPECT_EQ(downloader.GetChecksum(), checksum);
    EXPECT_TRUE(downloader.IsFileLoaded());
}

INSTANTIATE_TEST_SUITE_P(
    Files, FailedLoadTest,
    ::testing::Values(
        FailingLoad{"HexTooShortAfterGoodData", true,
                    HexRecord(0, 0x20, {1, 2, 3, 4}) + "\n:02000000AA\n",
                    FileResult::kRecordTooShort},
        FailingLoad{"HexWithoutRecords", true, "<html>not firmware</html>\n",
                    FileResult::kNotHex},
        FailingLoad{"HexVanished", true, "<gone>", FileResult::kCannotOpen},
        FailingLoad{"HexDirectory", true, "<dir>", FileResult::kCannotOpen},
        FailingLoad{"RawVanished", false, "<gone>", FileResult::kCannotOpen},
        FailingLoad{"RawDirectory", false, "<dir>", FileResult::kCannotOpen}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DownloaderImageTest, FailedLoadBeforeAnyLoadLeavesNotLoaded) {
    WriteFile(dir / "bad.hex", ":02000000AA\n");
    EXPECT_FALSE(downloader.LoadHexFile(dir / "bad.hex"));
    EXPECT_FALSE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetChecksum(), 0xC000);
}

TEST_F(DownloaderImageTest, FailedSaveLeavesImageAndFlag) {
    WriteFile(dir / "one.bin", "\x01");
    ASSERT_TRUE(downloader.LoadBinFile(dir / "one.bin"));
    EXPECT_FALSE(downloader.SaveBinFile(dir.Path()));
    EXPECT_EQ(downloader.GetFileReport().result, FileResult::kCannotOpen);
    EXPECT_TRUE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetChecksum(), 0x0001);
}

}  // namespace
}  // namespace fwu
