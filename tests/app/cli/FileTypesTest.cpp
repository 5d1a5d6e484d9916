// Only regular files are read as firmware, signatures and keys: a FIFO or a device makes
// every command end at once with a message naming it (exit 3, or 5 for a signature), and so
// does a firmware file too large to be one. A regression hangs until the run's timeout.
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "CliFixture.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;

std::string EndlessDevice() {
#ifdef _WIN32
    return "NUL";
#else
    return "/dev/zero";
#endif
}

TEST_F(CliTest, AnEndlessDeviceIsNoFirmwareFile) {
    const std::vector<std::string> commands[] = {
        {"flash", EndlessDevice(), "--simulate", "chunk8"},
        {"flash", EndlessDevice(), "--format", "bin", "--simulate", "chunk8"},
        {"checksum", EndlessDevice()},
        {"info", EndlessDevice()},
    };
    for (const std::vector<std::string>& command : commands) {
        const RunResult result = Run(command);
        EXPECT_EQ(result.exitCode, 3) << command[0];
        EXPECT_THAT(result.err, HasSubstr(EndlessDevice() + ": not a regular file (a device)")) << command[0];
    }
}

TEST_F(CliTest, AFirmwareFileOverAMegabyteIsRefusedUnread) {
    const std::string big = File("big.hex", ":00000001FF\n" + std::string(1024 * 1024, '\n'));
    const RunResult result = Run({"flash", big, "--simulate", "chunk8"});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_THAT(result.err, HasSubstr("big.hex: larger than 1 MB, which no firmware file is"));
}

#ifndef _WIN32
TEST_F(CliTest, AFifoIsNeitherFirmwareNorSignatureNorKey) {
    for (const char* name : {"fifo.hex", "fifo.minisig", "fifo.pub"}) {
        ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
    }
    const RunResult firmware = Run({"flash", Path("fifo.hex"), "--simulate", "chunk8"});
    EXPECT_EQ(firmware.exitCode, 3);
    EXPECT_THAT(firmware.err, HasSubstr("fifo.hex: not a regular file (a FIFO)"));

    const RunResult signature = Run({"verify", FullHex(), "--signature", Path("fifo.minisig")});
    EXPECT_EQ(signature.exitCode, 5);
    EXPECT_THAT(signature.out + signature.err, HasSubstr("fifo.minisig: not a regular file (a FIFO)"));

    const RunResult key = Run({"flash", FullHex(), "--trusted-key", Path("fifo.pub"), "--simulate", "chunk8"});
    EXPECT_EQ(key.exitCode, 3);
    EXPECT_THAT(key.err, HasSubstr("fifo.pub: not a regular file (a FIFO)"));
}
#endif

}  // namespace
}  // namespace fwu::test
