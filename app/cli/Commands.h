// The commands of firmware-update. Each returns the process exit status (ExitCode.h) and
// prints its results on stdout, its errors on stderr.
#pragma once

#include <string>
#include <vector>

#include "ImageFile.h"

namespace fwu::cli {

// Simulated devices instead of the system's, for demos, tests and trying the tool out.
struct SimulationOptions {
    std::vector<std::string> devices;  // KIND, VID:PID, "keyboard" or "mouse", in order
    std::vector<std::string> faults;   // [N:]NAME[=VALUE], see SimulatedBench.h
    bool Active() const { return !devices.empty(); }
};

struct ReportsOptions {
    FileOptions file;
    std::string kind;
    int reportLength = 65;
};

struct FlashOptions {
    FileOptions file;
    SimulationOptions simulation;
    std::string device;  // --device NODE
    bool all = false;
    bool wait = false;
    double waitSeconds = -1;  // < 0: forever
    bool json = false;
    bool quiet = false;
    bool verbose = false;
    int writeTimeoutMs = 5000;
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
int RunReports(const ReportsOptions& options);
int RunFlash(const FlashOptions& options);
int RunList(const ListOptions& options);

}  // namespace fwu::cli
