// Firmware, signature and key files are read only when they are regular files: a FIFO or a
// device is refused at once, unread, by every reader; so is a firmware file too large to be one.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "FileAccess.h"
#include "HexReader.h"
#include "ImageTestFiles.h"
#include "Minisign.h"
#include "RawImageFile.h"
#include "TrustPolicy.h"
#include "TrustSources.h"

namespace fwu {
namespace {

// What each reader says about `path`: its message, or "" when it read the file.
std::vector<std::string> EveryReadersMessage(const std::filesystem::path& path) {
    Image image{};
    const auto error = [](const auto& result) {
        const auto* failed = std::get_if<ReadError>(&result);
        return failed ? failed->text : std::string();
    };
    return {ReadHexFile(path, image).message, ReadRawFile(path, image).message,
            error(ReadSmallFile(path)), error(ReadPublicKeyFile(path))};
}

// The system's endless device: reading it never ends, so it must never be read.
std::filesystem::path EndlessDevice() {
#ifdef _WIN32
    return "NUL";
#else
    return "/dev/zero";
#endif
}

TEST(RegularFiles, ADeviceIsRefusedUnreadByEveryReader) {
    for (const std::string& message : EveryReadersMessage(EndlessDevice())) {
        EXPECT_EQ(message, DisplayName(EndlessDevice()) + ": not a regular file (a device)");
    }
}

#ifndef _WIN32
// Opening a FIFO that no program writes to waits for a writer, and reading one waits for
// data: neither may happen. A regression hangs here until the test's timeout.
TEST(RegularFiles, AFifoIsRefusedWithoutWaitingForAWriter) {
    const test::TempDir dir;
    const std::filesystem::path fifo = dir / "fw.hex.minisig";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& message : EveryReadersMessage(fifo)) {
        EXPECT_EQ(message, DisplayName(fifo) + ": not a regular file (a FIFO)");
    }
}

TEST(RegularFiles, AFifoInTheKeysFolderIsNamedAndRequiresSignatures) {
    const test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "maker.pub").c_str(), 0600), 0);
    TrustSources sources;
    sources.systemFolder = dir.Path();
    const TrustSetup setup = AssembleTrustPolicy(sources);
    const std::vector<std::string>& problems = setup.warnings;
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("maker.pub: not a regular file (a FIFO)"), std::string::npos)
        << problems[0];
    EXPECT_TRUE(setup.policy.Requires());
}
#endif

TEST(RegularFiles, AFirmwareFileOverTheLimitIsRefusedBeforeItIsRead) {
    const test::TempDir dir;
    // An end-of-file record first: had the file been read, it would have read fine.
    const std::string eof = ":00000001FF\n";
    test::WriteFile(dir / "limit.hex", eof + std::string(kMaxFirmwareFileSize - eof.size(), '\n'));
    test::WriteFile(dir / "over.hex", eof + std::string(kMaxFirmwareFileSize + 1 - eof.size(), '\n'));
    Image image{};
    EXPECT_TRUE(ReadHexFile(dir / "limit.hex", image).ok()) << ReadHexFile(dir / "limit.hex", image).message;
    EXPECT_TRUE(ReadRawFile(dir / "limit.hex", image).ok());
    const std::string refused = DisplayName(dir / "over.hex") + ": larger than 1 MB, which no firmware file is";
    EXPECT_EQ(ReadHexFile(dir / "over.hex", image).message, refused);
    EXPECT_EQ(ReadRawFile(dir / "over.hex", image).message, refused);
    EXPECT_EQ(ReadHexFile(dir / "over.hex", image).result, FileResult::kCannotOpen);
    // A key or signature file is no firmware file: only its start is read, whatever its size.
    EXPECT_EQ(std::get<std::string>(ReadSmallFile(dir / "over.hex")).size(), kMinisignReadLimit);
}

}  // namespace
}  // namespace fwu
