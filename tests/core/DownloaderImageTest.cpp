// CDownloader's image side: the fresh state, loads that set the loaded flag and the SHA-256 of
// the bytes read, and failed loads and saves that must leave the image, its checksum, its
// SHA-256 and the flag exactly as they were.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <system_error>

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
    // ListInterfaces reports that no list is available, with a message and no interfaces. Open
    // always fails with a null handle, and Trace discards its text.
    InterfaceList ListInterfaces() override { return {ListEnd::kNoList, "no list", {}}; }
    OpenResult Open(const std::string&) override { return {nullptr, "no device"}; }
    void Trace(std::string_view) override {}
};

// transport is declared before downloader so that it exists when downloader is built from it. dir
// is a temporary folder for the files each test writes.
class DownloaderImageTest : public ::testing::Test {
protected:
    NoDevices transport;
    CDownloader downloader{transport};
    TempDir dir;
};

TEST_F(DownloaderImageTest, FreshImageIsAllFFAndNotLoaded) {
    // 0xC000 is the 16-bit sum of 16,384 bytes of 0xFF: 16,384 × 0xFF = 0x3FC000, and its low 16
    // bits are 0xC000.
    EXPECT_EQ(downloader.GetChecksum(), 0xC000);
    EXPECT_FALSE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetFileSha256(), std::nullopt);
    EXPECT_TRUE(downloader.GetImage() == ImageWith(kHexFill));

    ASSERT_TRUE(downloader.SaveBinFile(dir / "fresh.bin"));
    EXPECT_EQ(ReadFile(dir / "fresh.bin"), std::string(kImageSize, '\xFF'));
    EXPECT_FALSE(downloader.IsFileLoaded());  // saving loads nothing
}

// A raw load fills the image beyond the file's end with 0x00, not 0xFF, so an empty file gives the
// checksum 0.
TEST_F(DownloaderImageTest, EmptyRawFileLoadsAllZero) {
    WriteFile(dir / "empty.bin", "");
    ASSERT_TRUE(downloader.LoadBinFile(dir / "empty.bin"));
    EXPECT_TRUE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetChecksum(), 0x0000);
}

// Only an end-of-file record (type 1) is present, so nothing is written and the image keeps its
// 0xFF fill. The report keeps the record type it ended on.
TEST_F(DownloaderImageTest, EndOfFileOnlyHexLoadsAllFF) {
    WriteFile(dir / "eof.hex", ":00000001FF\r\n");
    ASSERT_TRUE(downloader.LoadHexFile(dir / "eof.hex"));
    EXPECT_TRUE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetChecksum(), 0xC000);
    EXPECT_EQ(downloader.GetFileReport().endType, 1);
}

// An extended linear address record for upper address 0 comes first, then bytes 1, 2 and 3 at
// 0x100. Round-tripped through a second downloader on its own transport, the image and checksum
// must be unchanged.
TEST_F(DownloaderImageTest, HexSavedAndLoadedAsRawGivesTheSameImage) {
    WriteFile(dir / "app.hex", ":020000040000FA\n" + HexRecord(0, 0x100, {1, 2, 3}) + "\n");
    ASSERT_TRUE(downloader.LoadHexFile(dir / "app.hex"));
    ASSERT_TRUE(downloader.SaveBinFile(dir / "app.bin"));

    NoDevices otherTransport;
    CDownloader other(otherTransport);
    ASSERT_TRUE(other.LoadBinFile(dir / "app.bin"));
    EXPECT_TRUE(other.GetImage() == downloader.GetImage());
    EXPECT_EQ(other.GetChecksum(), downloader.GetChecksum());
    // Three 0xFF bytes are replaced by 1+2+3: 0xC000 − 765 + 6 = 0xBD09.
    EXPECT_EQ(other.GetChecksum(), (0xC000 - 3 * 0xFF + 6) & 0xFFFF);
}

// SHA-256 known answers of the files below, as sha256sum gives them.
constexpr const char* kFourBytesHex = ":0400000001020304F2\n:00000001FF\n";
constexpr const char* kFourBytesHexSha256 =
    "e01b381491bcc4f1714fa44786f72da1a4948d7af1e3be28507fc42843adbc76";
constexpr const char* kEndOnlyHex = ":00000001FF\r\n";
constexpr const char* kEndOnlyHexSha256 =
    "788e5ffc44ae4ee912fe01f495951f96b0accd5705e184dcaea197d8b64856a6";

// A new build copied over the file after it was loaded: the digest stays that of the bytes
// the image came from, until the file is loaded again.
TEST_F(DownloaderImageTest, DigestIsOfTheBytesLoadedNotOfTheFileThatReplacedThem) {
    // Both forms run in turn on the same downloader. For each form, the second content is written
    // over the first after the first has been loaded.
    const struct {
        const char* name;
        bool hex;
        std::string first, firstSha256, second, secondSha256;
    } cases[] = {
        {"HEX", true, kFourBytesHex, kFourBytesHexSha256, kEndOnlyHex, kEndOnlyHexSha256},
        {"raw", false, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "\x01", "4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir / (c.hex ? "fw.hex" : "fw.bin");
        const auto load = [&] { return c.hex ? downloader.LoadHexFile(path) : downloader.LoadBinFile(path); };
        WriteFile(path, c.first);
        ASSERT_TRUE(load()) << downloader.GetFileReport().message;
        // Kept so that the overwrite below can be shown to leave the checksum alone as well as the
        // digest.
        const int checksum = downloader.GetChecksum();

        // The file changes on disk but is not reloaded. The digest and checksum stay those of the
        // bytes read at load time.
        WriteFile(path, c.second);
        EXPECT_EQ(downloader.GetFileSha256(), c.firstSha256);
        EXPECT_EQ(downloader.GetChecksum(), checksum);

        ASSERT_TRUE(load()) << downloader.GetFileReport().message;
        EXPECT_EQ(downloader.GetFileSha256(), c.secondSha256);
    }
}

// UseImageOf replaces other's own loaded image and digest with those of downloader, so other
// reports the digest of the file downloader loaded.
TEST_F(DownloaderImageTest, UseImageOfTakesTheDigestWithTheImage) {
    WriteFile(dir / "fw.hex", kFourBytesHex);
    ASSERT_TRUE(downloader.LoadHexFile(dir / "fw.hex"));
    NoDevices otherTransport;
    CDownloader other(otherTransport);
    WriteFile(dir / "other.hex", kEndOnlyHex);
    ASSERT_TRUE(other.LoadHexFile(dir / "other.hex"));

    other.UseImageOf(downloader);
    EXPECT_TRUE(other.GetImage() == downloader.GetImage());
    EXPECT_EQ(other.GetFileSha256(), kFourBytesHexSha256);
}

// One failing load. hex picks the loader, and result is the FileResult the load must report.
struct FailingLoad {
    const char* name;
    bool hex;
    std::string content;  // written to the file; "<dir>" passes the folder, "<gone>" no file
    FileResult result;
};

class FailedLoadTest : public DownloaderImageTest,
                       public ::testing::WithParamInterface<FailingLoad> {};

// A good HEX load comes first, so there is a loaded state that the failing load must leave
// untouched.
TEST_P(FailedLoadTest, LeavesImageChecksumDigestAndFlagAsTheyWere) {
    const FailingLoad& c = GetParam();
    WriteFile(dir / "good.hex", kFourBytesHex);
    ASSERT_TRUE(downloader.LoadHexFile(dir / "good.hex"));
    const Image before = downloader.GetImage();
    const int checksum = downloader.GetChecksum();

    std::filesystem::path path = dir / "bad.file";
    if (c.content == "<dir>") {
        path = dir.Path();
    } else if (c.content == "<gone>") {
        WriteFile(path, ":00000001FF\n");
        // The file is created and then removed, so the path names a file that no longer exists.
        std::filesystem::remove(path);  // a file that vanished after it was chosen
    } else {
        WriteFile(path, c.content);
    }
    // The ".file" name has no effect: the hex flag alone picks the loader.
    const bool ok = c.hex ? downloader.LoadHexFile(path) : downloader.LoadBinFile(path);

    EXPECT_FALSE(ok);
    EXPECT_EQ(downloader.GetFileReport().result, c.result);
    EXPECT_FALSE(downloader.GetFileReport().message.empty());
    EXPECT_TRUE(downloader.GetImage() == before);
    EXPECT_EQ(downloader.GetChecksum(), checksum);
    EXPECT_EQ(downloader.GetFileSha256(), kFourBytesHexSha256);
    EXPECT_TRUE(downloader.IsFileLoaded());
}

// HexTooShortAfterGoodData fails after a valid data record, yet the image is unchanged, so none of
// that record is kept. HexTextAsRaw gives HEX text to the raw loader, which refuses it as the
// wrong form. The last argument names each instance after its name field.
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
        FailingLoad{"RawDirectory", false, "<dir>", FileResult::kCannotOpen},
        FailingLoad{"HexTextAsRaw", false, kEndOnlyHex, FileResult::kWrongForm}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DownloaderImageTest, ReadErrorIsAReadErrorInEitherForm) {
    // Reading the start of one's own address space fails with EIO on Linux; Wine's drive Z:
    // gives another error.
#ifdef _WIN32
    GTEST_SKIP() << "/proc/self/mem is a Linux file";
#endif
    const std::filesystem::path failing = "/proc/self/mem";
    std::error_code ec;
    // The test is skipped where the file does not exist.
    if (!std::filesystem::exists(failing, ec)) GTEST_SKIP() << "no " << failing;
    for (const bool hex : {true, false}) {
        SCOPED_TRACE(hex ? "HEX" : "raw");
        EXPECT_FALSE(hex ? downloader.LoadHexFile(failing) : downloader.LoadBinFile(failing));
        EXPECT_EQ(downloader.GetFileReport().result, FileResult::kReadError);
        // The message is the path, then "read error:", then the system's text for EIO. Both
        // loaders give the same message.
        EXPECT_EQ(downloader.GetFileReport().message,
                  "/proc/self/mem: read error: " + std::make_error_code(std::errc::io_error).message());
    }
}

// A load that fails with nothing loaded before it leaves the fresh state: not loaded, checksum
// 0xC000, no digest.
TEST_F(DownloaderImageTest, FailedLoadBeforeAnyLoadLeavesNotLoaded) {
    WriteFile(dir / "bad.hex", ":02000000AA\n");
    EXPECT_FALSE(downloader.LoadHexFile(dir / "bad.hex"));
    EXPECT_FALSE(downloader.IsFileLoaded());
    EXPECT_EQ(downloader.GetChecksum(), 0xC000);
    EXPECT_EQ(downloader.GetFileSha256(), std::nullopt);
}

// Saving to a folder path fails to open. The loaded single byte 0x01, followed by zero fill, keeps
// its checksum of 1.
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
