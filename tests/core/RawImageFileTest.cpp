// Raw image files and the checksum: sizes around the image size, round trips, files that
// cannot be read or written, and names that are not ASCII.
#include <gtest/gtest.h>

#include <system_error>

#include "FileSync.h"
#include "ImageTestFiles.h"
#include "RawImageFile.h"

namespace fwu {
namespace {

using test::ImageWith;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The system's own message for the error, so the expectations hold whatever text the platform
// uses.
std::string Reason(std::errc error) { return std::make_error_code(error).message(); }

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    // Each byte is i * 7 + 3, wrapping past 255 (3, 10, 17, ...), so a byte that was shifted or
    // dropped would show.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

TEST(ImageChecksum, KnownAnswers) {
    // The checksum is the byte sum mod 65,536. The ramp's comment gives 64 × 256 = 0x4000 bytes,
    // so 0xFF × 0x4000 = 0x3FC000, which leaves 0xC000. A single 1 at the last index 0x3FFF gives
    // 1.
    EXPECT_EQ(ImageChecksum(ImageWith(0xFF)), 0xC000);
    EXPECT_EQ(ImageChecksum(ImageWith(0x00)), 0x0000);
    EXPECT_EQ(ImageChecksum(ImageWith(0x00, 0x3FFF, {0x01})), 0x0001);
    Image ramp;
    for (std::size_t i = 0; i < kImageSize; ++i) ramp[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(ImageChecksum(ramp), 0xE000);  // 64 x (0 + ... + 255) mod 65,536
}

// The parameter is the size of the raw file in bytes.
class RawSizeTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RawSizeTest, ReadsUpToImageSizeAndPadsWithZero) {
    const std::size_t size = GetParam();
    TempDir dir;
    const std::string bytes = Pattern(size);
    WriteFile(dir / "image.bin", bytes);
    // The image is filled with 0x5A first, so the check shows that the read overwrote every byte,
    // including those past the file's end.
    Image image = ImageWith(0x5A);
    const FileReport report = ReadRawFile(dir / "image.bin", image);
    ASSERT_TRUE(report.ok()) << report.message;

    // A 10-byte file supplies 10 bytes and the rest is kRawFill. A 20000-byte file supplies only
    // the image size, and the rest is ignored.
    const std::size_t used = std::min(size, kImageSize);
    EXPECT_EQ(report.rawBytesRead, static_cast<long>(used));
    Image expected = ImageWith(kRawFill);
    std::copy_n(bytes.begin(), used, expected.begin());
    EXPECT_TRUE(image == expected);
}

// An empty file, a short one, one exactly the image size, and a longer one.
INSTANTIATE_TEST_SUITE_P(Sizes, RawSizeTest, ::testing::Values(0, 10, kImageSize, 20000));

TEST(RawImageFile, SaveThenReadGivesTheSameImage) {
    TempDir dir;
    Image image;
    const std::string bytes = Pattern(kImageSize);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    WriteFile(dir / "out.bin", std::string(20000, 'x'));  // a longer file is truncated

    // The write must replace the longer file, so exactly the image's bytes are read back.
    ASSERT_TRUE(WriteRawFile(dir / "out.bin", image).ok());
    EXPECT_EQ(ReadFile(dir / "out.bin"), bytes);
    Image again;
    ASSERT_TRUE(ReadRawFile(dir / "out.bin", again).ok());
    EXPECT_TRUE(again == image);
    EXPECT_EQ(ImageChecksum(again), ImageChecksum(image));
}

TEST(RawImageFile, UnreadableFilesNameFileAndReason) {
    TempDir dir;
    Image image;
    // A missing file and a directory both give kCannotOpen, each with the system's own reason.
    FileReport report = ReadRawFile(dir / "gone.bin", image);
    EXPECT_EQ(report.result, FileResult::kCannotOpen);
    EXPECT_EQ(report.message, DisplayName(dir / "gone.bin") + ": cannot open: " +
                                  Reason(std::errc::no_such_file_or_directory));

    report = ReadRawFile(dir.Path(), image);
    EXPECT_EQ(report.result, FileResult::kCannotOpen);
    EXPECT_EQ(report.message,
              DisplayName(dir.Path()) + ": cannot open: " + Reason(std::errc::is_a_directory));
}

TEST(RawImageFile, UnwritableFilesNameFileAndReason) {
    TempDir dir;
    const Image image = ImageWith(kHexFill);
    // When writing, the message says "cannot create" where reading says "cannot open"; here the
    // parent folder does not exist.
    FileReport report = WriteRawFile(dir / "missing" / "out.bin", image);
    EXPECT_EQ(report.result, FileResult::kCannotOpen);
    EXPECT_EQ(report.message, DisplayName(dir / "missing" / "out.bin") + ": cannot create: " +
                                  Reason(std::errc::no_such_file_or_directory));

    report = WriteRawFile(dir.Path(), image);
    EXPECT_EQ(report.result, FileResult::kCannotOpen);
    EXPECT_EQ(report.message,
              DisplayName(dir.Path()) + ": cannot create: " + Reason(std::errc::is_a_directory));
}

TEST(RawImageFile, FullDiskIsAWriteError) {
    const std::filesystem::path full = "/dev/full";  // every write fails with ENOSPC
    std::error_code ec;
    // Skipped where the system has no /dev/full.
    if (!std::filesystem::exists(full, ec)) GTEST_SKIP() << "no " << full;
    const FileReport report = WriteRawFile(full, ImageWith(kHexFill));
    EXPECT_EQ(report.result, FileResult::kWriteError);
    // The message names the path exactly as it was given.
    EXPECT_EQ(report.message,
              "/dev/full: write error: " + Reason(std::errc::no_space_on_device));
}

// The temporary file a save writes first must be new: a link planted under its name (in a
// shared folder, by another user) is left alone, and what it points to is never written.
TEST(RawImageFile, ANewFileIsNeverALinkOrAFileAlreadyThere) {
    TempDir dir;
    WriteFile(dir / "victim", "keep");
    WriteFile(dir / "existing", "keep");
    std::error_code ec;
    std::filesystem::create_symlink(dir / "victim", dir / "planted", ec);
    // Skipped where symbolic links cannot be made.
    if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
    // A dangling link whose target does not exist; if a write followed it, the target would
    // appear.
    std::filesystem::create_symlink(dir / "nowhere", dir / "dangling", ec);
    const Image image = ImageWith(0x5A);
    for (const char* name : {"planted", "dangling", "existing"}) {
        // Each of the three names is already an entry in the folder, so every one must be refused
        // with kExists.
        EXPECT_EQ(WriteNewFile(dir / name, image), NewFile::kExists) << name;
    }
    EXPECT_EQ(ReadFile(dir / "victim"), "keep");
    EXPECT_EQ(ReadFile(dir / "existing"), "keep");
    // The dangling link's target was never created, so nothing was written through that link.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));

    EXPECT_EQ(WriteNewFile(dir / "new.bin", image), NewFile::kWritten);
    // A fresh name is written in full, with image.size() bytes.
    EXPECT_EQ(ReadFile(dir / "new.bin").size(), image.size());
}

TEST(RawImageFile, NonAsciiNamesShowAsUtf8) {
    TempDir dir;
    const std::filesystem::path name = dir / std::filesystem::path(u8"Prüfstand-κ.bin");
    // ü is encoded as the UTF-8 bytes C3 BC and κ as CE BA.
    EXPECT_EQ(DisplayName(std::filesystem::path(u8"Prüfstand-κ.bin")),
              "Pr\xC3\xBC" "fstand-\xCE\xBA.bin");

    ASSERT_TRUE(WriteRawFile(name, ImageWith(0x11)).ok());
    Image image;
    ASSERT_TRUE(ReadRawFile(name, image).ok());
    EXPECT_TRUE(image == ImageWith(0x11));
    // Once the file is removed, the failed read's message must start with the same display name.
    std::filesystem::remove(name);
    EXPECT_EQ(ReadRawFile(name, image).message.find(DisplayName(name)), 0u);
}

}  // namespace
}  // namespace fwu
