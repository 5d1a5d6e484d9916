// uhid-device: a supported device for the end-to-end test, made through /dev/uhid. It takes
// the IDs of a device kind and one vendor-defined 64-byte output report without report IDs
// (so the tool sees L = 65), checks every report it receives against the kind's framing and
// reassembles the image. On SIGTERM/SIGINT (or after --vanish-after reports, unplugging
// itself mid-download) it destroys the device and writes one verdict line:
//   name=A kind=Chunk8 reports=2049 complete=yes image=match error=none
#include <sched.h>
#include <signal.h>

#include <CLI/CLI.hpp>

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

struct Options {
    std::string kind;
    std::string name;
    std::string expectFile;
    std::string verdictFile;
    int vanishAfter = 0;
    bool realtime = false;
};

void OnSignal(int) { stopRequested = true; }

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;  // no SA_RESTART: a blocked poll returns at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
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

std::string Verdict(const Options& options, const DeviceModel& model, int reports) {
    std::ostringstream line;
    line << "name=" << options.name << " kind=" << KindName(model.Kind()) << " reports=" << reports
         << " complete=" << (model.Complete() ? "yes" : "no")
         << " image=" << ImageVerdict(model, options.expectFile)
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

int Serve(const Options& options, DeviceKind kind) {
    const auto& row = *std::find_if(kDeviceKindTable.begin(), kDeviceKindTable.end(),
                                    [kind](const DeviceKindRow& r) { return r.kind == kind; });
    DeviceModel model(kind, kReportLength);
    int reports = 0;
    {
        e2e::UhidDevice device({options.name, row.vendorId, row.productId, kDescriptor});
        const auto onOutput = [&](std::span<const std::uint8_t> report) {
            ++reports;
            if (!model.HasError()) model.Receive(report);
            if (reports == options.vanishAfter) stopRequested = true;
        };
        while (!stopRequested) device.ServeOne(std::chrono::milliseconds(100), onOutput);
    }  // the device is unplugged here, before anything else happens
    WriteVerdict(options.verdictFile, Verdict(options, model, reports));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    CLI::App app{"A supported HID device over /dev/uhid, for the end-to-end test"};
    app.add_option("--kind", options.kind, "block64, chunk8, addressed32 or addressed32b")
        ->required();
    app.add_option("--name", options.name, "device name and unique ID")->required();
    app.add_option("--expect", options.expectFile, "raw 16 KB image the download must equal");
    app.add_option("--verdict", options.verdictFile, "write the verdict here (default: stdout)");
    app.add_option("--vanish-after", options.vanishAfter, "unplug after this many reports");
    app.add_flag("--realtime", options.realtime, "SCHED_FIFO priority 10 on CPU 0");
    CLI11_PARSE(app, argc, argv);

    const std::optional<DeviceKind> kind = ParseKindName(options.kind);
    if (!kind) {
        std::cerr << "uhid-device: unknown kind " << options.kind << "\n";
        return 2;
    }
    CatchStopSignals();
    if (options.realtime && !RunRealtime()) return 3;
    try {
        return Serve(options, *kind);
    } catch (const std::exception& error) {
        std::cerr << "uhid-device: " << error.what() << "\n";
        return 3;
    }
}
