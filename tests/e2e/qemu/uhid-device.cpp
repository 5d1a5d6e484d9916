// uhid-device: a supported device for the end-to-end test, made through /dev/uhid. It takes
// the IDs of a device kind and one vendor-defined 64-byte output report without report IDs
// (so the tool sees L = 65), checks every report it receives against the kind's framing and
// reassembles the image. On SIGUSR1 it is unplugged and, --replug-delay milliseconds later,
// plugged in again as a fresh device (the kernel gives it a new node when the old number
// has been taken meanwhile). On SIGUSR2 it writes its verdict so far and goes on serving
// (for a device that has to stay plugged in from one check to the next). On SIGTERM/SIGINT
// (or after --vanish-after reports, unplugging itself mid-download) it destroys the device
// and writes one verdict line about the last time it was plugged in, with the times of its
// first and last report in ms since boot (the clock of /proc/uptime; 0 without reports):
//   name=A serial=S1 kind=Chunk8 plugs=1 reports=2049 complete=yes image=match
//   first_ms=3120 last_ms=3604 error=none
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "DeviceKinds.h"
#include "DeviceModel.h"
#include "UhidDevice.h"

namespace {

using namespace fwu;

// Vendor page 0xFF00, one output report of 64 bytes, no report IDs.
const std::vector<std::uint8_t> kDescriptor = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                               0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,
                                               0x95, 0x40, 0x09, 0x02, 0x91, 0x02, 0xC0};
constexpr std::size_t kReportLength = 65;

std::atomic<bool> stopRequested{false};
std::atomic<bool> replugRequested{false};
std::atomic<bool> verdictRequested{false};

struct Options {
    std::string kind;
    std::string name;
    std::string serialNumber;
    std::string expectFile;
    std::string verdictFile;
    int vanishAfter = 0;
    int replugDelayMs = 1000;
    bool realtime = false;
};

void OnStopSignal(int) { stopRequested = true; }
void OnReplugSignal(int) { replugRequested = true; }
void OnVerdictSignal(int) { verdictRequested = true; }

void CatchSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;  // no SA_RESTART: a blocked poll returns at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    action.sa_handler = OnReplugSignal;
    sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = OnVerdictSignal;
    sigaction(SIGUSR2, &action, nullptr);
}

// uhid queues at most 32 reports and drops the rest without telling the writer. Running
// real-time on the writer's CPU makes every write wake us before the writer goes on.
bool RunRealtime() {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(0, &cpus);
    sched_param priority{};
    priority.sched_priority = 10;
    if (sched_setaffinity(0, sizeof cpus, &cpus) != 0 ||
        sched_setscheduler(0, SCHED_FIFO, &priority) != 0) {
        std::cerr << "uhid-device: cannot run real-time on CPU 0: " << std::strerror(errno) << "\n";
        return false;
    }
    return true;
}

std::string ImageVerdict(const DeviceModel& model, const std::string& expectFile) {
    if (expectFile.empty()) return "unchecked";
    std::ifstream in(expectFile, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    if (bytes.size() != kImageSize) return "unreadable-expectation";
    const Image& received = model.ReceivedImage();
    return std::equal(received.begin(), received.end(),
                      reinterpret_cast<const std::uint8_t*>(bytes.data()))
               ? "match"
               : "differ";
}

// Milliseconds since boot, on the clock the guest's scripts read from /proc/uptime.
long long BootMs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

struct PlugResult {
    explicit PlugResult(DeviceKind kind) : model(kind, kReportLength) {}
    DeviceModel model;
    int reports = 0;
    long long firstMs = 0;
    long long lastMs = 0;
};

std::string Verdict(const Options& options, const PlugResult& last, int plugs) {
    const DeviceModel& model = last.model;
    std::ostringstream line;
    line << "name=" << options.name << " serial=" << options.serialNumber
         << " kind=" << KindName(model.Kind()) << " plugs=" << plugs
         << " reports=" << last.reports
         << " complete=" << (model.Complete() ? "yes" : "no")
         << " image=" << ImageVerdict(model, options.expectFile)
         << " first_ms=" << last.firstMs << " last_ms=" << last.lastMs
         << " error=" << (model.HasError() ? model.Error() : "none") << "\n";
    return line.str();
}

void WriteVerdict(const std::string& verdictFile, const std::string& line) {
    if (verdictFile.empty()) {
        std::cout << line << std::flush;
        return;
    }
    // Written aside and renamed, so a reader never sees half a line.
    const std::string partial = verdictFile + ".partial";
    std::ofstream(partial) << line;
    std::rename(partial.c_str(), verdictFile.c_str());
}

const DeviceKindRow& RowOf(DeviceKind kind) {
    return *std::find_if(kDeviceKindTable.begin(), kDeviceKindTable.end(),
                         [kind](const DeviceKindRow& r) { return r.kind == kind; });
}

// One time plugged in (the `plugs`-th): until a stop or a replug is asked for.
void ServePlug(const Options& options, PlugResult& plug, int plugs) {
    const DeviceKindRow& row = RowOf(plug.model.Kind());
    e2e::UhidDevice device(
        {options.name, options.serialNumber, row.vendorId, row.productId, kDescriptor});
    const auto onOutput = [&](std::span<const std::uint8_t> report) {
        plug.lastMs = BootMs();
        if (++plug.reports == 1) plug.firstMs = plug.lastMs;
        if (!plug.model.HasError()) plug.model.Receive(report);
        if (plug.reports == options.vanishAfter) stopRequested = true;
    };
    while (!stopRequested && !replugRequested) {
        device.ServeOne(std::chrono::milliseconds(100), onOutput);
        if (verdictRequested.exchange(false)) {
            WriteVerdict(options.verdictFile, Verdict(options, plug, plugs));
        }
    }
}  // the device is unplugged here, before anything else happens

// Sleeps in short steps so that a stop request still ends the program at once.
void StayUnplugged(int milliseconds) {
    for (int waited = 0; waited < milliseconds && !stopRequested; waited += 10) {
        usleep(10000);
    }
}

int Serve(const Options& options, DeviceKind kind) {
    std::optional<PlugResult> plug;
    int plugs = 0;
    while (true) {
        plug.emplace(kind);
        ++plugs;
        ServePlug(options, *plug, plugs);
        if (stopRequested) break;
        replugRequested = false;
        StayUnplugged(options.replugDelayMs);
        if (stopRequested) break;
    }
    WriteVerdict(options.verdictFile, Verdict(options, *plug, plugs));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"A supported HID device over /dev/uhid, for the end-to-end test"};
    app.add_option("--kind", options.kind, "block64, chunk8, addressed32 or addressed32b")
        ->required();
    app.add_option("--name", options.name, "device name")->required();
    app.add_option("--serial", options.serialNumber, "serial number (uhid's unique ID)");
    app.add_option("--expect", options.expectFile, "raw 16 KB image the download must equal");
    app.add_option("--verdict", options.verdictFile, "write the verdict here (default: stdout)");
    app.add_option("--vanish-after", options.vanishAfter, "unplug after this many reports");
    app.add_option("--replug-delay", options.replugDelayMs,
                   "milliseconds unplugged after SIGUSR1 (default 1000)");
    app.add_flag("--realtime", options.realtime, "SCHED_FIFO priority 10 on CPU 0");
    CLI11_PARSE(app, argc, argv);

    const std::optional<DeviceKind> kind = ParseKindName(options.kind);
    if (!kind) {
        std::cerr << "uhid-device: unknown kind " << options.kind << "\n";
        return 2;
    }
    CatchSignals();
    if (options.realtime && !RunRealtime()) return 3;
    try {
        return Serve(options, *kind);
    } catch (const std::exception& error) {
        std::cerr << "uhid-device: " << error.what() << "\n";
        return 3;
    }
}
