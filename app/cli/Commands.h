// The commands of firmware-update. Each returns the process exit status (ExitCode.h) and
// prints its results on stdout, its errors on stderr.
#pragma once

#include <string>
#include <vector>

#include "DeviceIdentity.h"
#include "ImageFile.h"
#include "SimulationArguments.h"

namespace fwu::cli {

class DeviceSource;

// Simulated devices instead of the system's, for demos, tests and trying the tool out
// (--simulate, --simulate-fault).
using SimulationOptions = SimulationArguments;

struct ReportsOptions {
    FileOptions file;
    std::string kind;
    int reportLength = 65;
};

struct FlashOptions {
    FileOptions file;
    SimulationOptions simulation;
    DeviceSelector selector;  // --device, --serial, --port
    bool all = false;
    bool wait = false;
    double waitSeconds = -1;  // < 0: forever
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    int writeTimeoutMs = 5000;
    // The production station: flash every supported device as it is plugged in.
    bool watch = false;
    int count = 0;        // --count N: end after N units (0: until Ctrl-C)
    std::string logPath;  // --log PATH: one CSV line per finished unit
    std::string recordConnInfo;  // --record CONNINFO: each logged unit sent to the database
    std::string stationName;     // --station NAME (default: the host name)
    bool once = false;           // --once: a unit with an ok record of this file is skipped
    bool noOlder = false;        // --no-older: a unit recorded with a newer version is refused
};

struct ListOptions {
    SimulationOptions simulation;
    bool all = false;
    bool json = false;
    bool verbose = false;
};

int RunChecksum(const FileOptions& options);
int RunConvert(const FileOptions& options, const std::string& output);
int RunInfo(const FileOptions& options);
// 0 for a good signature by a trusted key, kExitUntrusted otherwise.
int RunVerify(const FileOptions& options, bool json);
int RunReports(const ReportsOptions& options);
int RunFlash(const FlashOptions& options);
// flash --watch: called by RunFlash; loads the file into `downloader` as the station library
// judges it, and runs the station on it when it is fit.
int RunStation(const FlashOptions& options, DeviceSource& source, CDownloader& downloader);
int RunList(const ListOptions& options);
// Writes FOLDER/index.json: the signed releases of the web page's firmware/ folder.
int RunIndex(const std::string& folder);

}  // namespace fwu::cli
