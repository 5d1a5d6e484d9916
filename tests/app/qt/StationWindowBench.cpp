// The station window's speed over paced simulated units, on the offscreen platform:
//   station-window-bench FILE UNITS KIND PACE-MS
// runs a station of UNITS simulated KIND devices, each taking a report every PACE-MS, to the
// end of its count, as `firmware-update-gui --station FILE --count UNITS` would, and prints
//   station_ms=T largest_gap_ms=G ticks=N passed=P
// T: from the start of the station to its end as the window heard it; G: the longest time
// the window's thread went without serving its 10 ms timer meanwhile.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>

#include "FakePrompts.h"
#include "GapRecorder.h"
#include "SimulationArguments.h"
#include "StationRun.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 5) {
        std::fputs("usage: station-window-bench FILE UNITS KIND PACE-MS\n", stderr);
        return 2;
    }
    const int units = args[2].toInt();
    fwu::SimulationArguments simulation;
    for (int i = 0; i < units; ++i) simulation.devices.push_back(args[3].toStdString());
    simulation.faults.push_back("pace=" + args[4].toStdString());
    if (const std::string why = fwu::SimulationError(simulation); !why.empty()) {
        std::fprintf(stderr, "station-window-bench: %s\n", why.c_str());
        return 2;
    }
    fwu::SimulatedTransport sim;
    fwu::AddSimulatedDevices(sim, simulation);
    fwu::qt::test::FakePrompts prompts;
    fwu::qt::StationRun run(
        {sim, prompts, [] { return std::make_unique<fwu::PollingDeviceChanges>(); },
         [&sim](const fwu::DeviceIdentity& device, const fwu::Image& image) {
             return sim.CheckReceived(device.path, image);
         }},
        {});
    const fwu::qt::StationFileCheck& check = run.Prepare({args[1], {}, {}, units});
    if (!check.startable) {
        std::fprintf(stderr, "station-window-bench: %s\n", qPrintable(check.problem));
        return 3;
    }
    fwu::qt::GapRecorder gaps;
    QElapsedTimer clock;
    clock.start();
    run.Start();
    gaps.Start();  // once the window is up: the gaps while the units flash
    QObject::connect(run.Window(), &fwu::qt::StationWindow::stationEnded, [&] {
        const qint64 elapsed = clock.elapsed();
        gaps.Stop();
        std::printf("station_ms=%lld largest_gap_ms=%lld ticks=%d passed=%d\n",
                    static_cast<long long>(elapsed), static_cast<long long>(gaps.Largest().count()),
                    gaps.Ticks(),
                    run.Window()->Board().Counters(std::chrono::steady_clock::now()).units.passed);
        QApplication::quit();
    });
    return QApplication::exec();
}
