// Exit statuses of firmware-update; scripts rely on them, so they never change.
#pragma once

namespace fwu::cli {

enum ExitCode : int {
    kExitOk = 0,
    kExitDownloadFailed = 1,  // a download (or a dry run) failed
    kExitUsage = 2,           // the command line is wrong
    kExitFileError = 3,       // a firmware file cannot be read or written, or is malformed
    kExitNoDevice = 4,        // no supported device that could be opened
    kExitUntrusted = 5,       // refused by the trust policy: signature or device not allowed
    kExitInterrupted = 130,   // stopped by Ctrl-C (128 + SIGINT, as shells report it)
};

}  // namespace fwu::cli
