// What the engine costs on the host, and whether it keeps a paced device busy.
//
//   HostTimePerReport/<kind>: whole downloads to an unpaced simulated device that checks every
//     report but keeps none; "per_report" is the host time per report (engine + device model).
//   PacedDownload/<kind>: whole downloads to a device that takes 1 ms per report (one USB
//     full-speed frame); "ratio" is the download time over the floor of N x 1 ms.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "Downloader.h"
#include "ReportFraming.h"
#include "SimulatedTransport.h"

namespace fwu {
namespace {

using Clock = std::chrono::steady_clock;

constexpr DeviceKind kKinds[] = {DeviceKind::kBlock64, DeviceKind::kChunk8,
                                 DeviceKind::kAddressed32};

DeviceKind KindArg(const benchmark::State& state) {
    return kKinds[static_cast<std::size_t>(state.range(0))];
}

// One simulated device of `kind`; the downloader is ready to Download.
struct Bench {
    Bench(DeviceKind kind, std::chrono::microseconds pacing) {
        SimulatedInterface setup = SimulatedDeviceOf(kind);
        setup.pacing = pacing;
        device = sim.Add(setup);
        sim.SetRecordReports(false);
    }

    // Re-opens the device, which also starts its model over for the next whole download.
    void Reopen() { downloader.FindDevice(); }

    // False (and the benchmark marked failed) unless the device took a whole correct download.
    bool Check(benchmark::State& state) {
        const SimulatedDeviceState seen = sim.State(device);
        if (seen.model && seen.model->Complete()) return true;
        state.SkipWithError(("device model: " + (seen.model ? seen.model->Error() : "none") +
                             " / engine: " + downloader.GetDownloadError()).c_str());
        return false;
    }

    SimulatedTransport sim;
    CDownloader downloader{sim};
    int device = 0;
};

void HostTimePerReport(benchmark::State& state) {
    const DeviceKind kind = KindArg(state);
    Bench bench(kind, std::chrono::microseconds(0));
    for (auto _ : state) {
        state.PauseTiming();
        bench.Reopen();
        state.ResumeTiming();
        benchmark::DoNotOptimize(bench.downloader.Download());
    }
    if (!bench.Check(state)) return;
    const int reports = ReportCount(kind);
    state.SetLabel(std::string(KindName(kind)));
    state.SetItemsProcessed(state.iterations() * reports);
    state.counters["per_report"] =
        benchmark::Counter(reports, benchmark::Counter::kIsIterationInvariantRate |
                                        benchmark::Counter::kInvert);
}

void PacedDownload(benchmark::State& state) {
    const DeviceKind kind = KindArg(state);
    constexpr std::chrono::milliseconds kFrame{1};
    Bench bench(kind, kFrame);
    Clock::duration spent{};
    for (auto _ : state) {
        bench.Reopen();
        const Clock::time_point start = Clock::now();
        const bool ok = bench.downloader.Download();
        const Clock::time_point end = Clock::now();
        spent += end - start;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(ok);
    }
    if (!bench.Check(state)) return;
    const auto floor = kFrame * ReportCount(kind) * state.iterations();
    state.SetLabel(std::string(KindName(kind)) + ", " + std::to_string(ReportCount(kind)) +
                   " reports");
    state.counters["ratio"] = std::chrono::duration<double>(spent) /
                              std::chrono::duration<double>(floor);
}

BENCHMARK(HostTimePerReport)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(PacedDownload)->DenseRange(0, 2)->Iterations(3)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace fwu

BENCHMARK_MAIN();
