// firmware-update: the firmware updater on the command line.
#include <exception>

#include "CommandLine.h"
#include "ExitCode.h"
#include "Messages.h"
#include "Platform.h"

int main(int argc, char** argv) {
    fwu::cli::InitConsole();
    try {
        return fwu::cli::RunCommandLine(fwu::cli::Utf8Arguments(argc, argv));
    } catch (const std::exception& error) {
        // Only the library can throw here (out of memory and the like): say so, never abort.
        fwu::cli::PrintError("internal error: {}", error.what());
        return fwu::cli::kExitDownloadFailed;
    }
}
