// Screenshots of the station window: station-screenshots OUT.png WIDTH HEIGHT TILES light|dark
// shows the window at WIDTH x HEIGHT with TILES tiles in every state a tile can be in (one
// still waiting for its first unit, units flashing at different points, passed, failed,
// refused, stopped), the counters and the table filled (with 4 tiles, a unit recovered from
// the last run too), in the light or the dark palette, and saves what it drew. Run in a real
// X server by station-screenshots.sh.
#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QPalette>
#include <QStyleFactory>
#include <QTest>

#include "FakePrompts.h"
#include "ReportFraming.h"
#include "StationJournal.h"
#include "StationWindow.h"

namespace {

using namespace fwu;

class StillStation : public qt::StationControl {
public:
    std::vector<qt::RunningUnit> running;
    void RequestStop() override {}
    std::vector<qt::RunningUnit> Snapshot() const override { return running; }
};

DeviceIdentity Unit(int i) {
    static const DeviceKind kKinds[] = {DeviceKind::kBlock64, DeviceKind::kChunk8,
                                        DeviceKind::kAddressed32, DeviceKind::kAddressed32B};
    DeviceIdentity device;
    device.path = "/dev/hidraw" + std::to_string(i + 3);
    device.usbPort = "1-2." + std::to_string(i + 1);
    device.serialNumber = "FW" + std::to_string(240100 + i);
    device.kind = kKinds[i % 4];
    return device;
}

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x33));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return dark;
}

// Unit i's part in the picture: 0 waits, then a cycle through every state. With 4 tiles, a
// unit the last run left unfinished heads the table's history.
void Feed(qt::StationWindow& window, StillStation& station, int tiles) {
    const auto now = std::chrono::system_clock::now();
    if (tiles == 4) {
        window.UnitRecovered(now - std::chrono::minutes(42), Unit(3),
                             QString::fromLatin1(station::kUnfinishedReason));
    }
    qt::UnitCounts counts;
    for (int i = 0; i < tiles && tiles > 1; ++i) {
        const DeviceIdentity unit = Unit(i);
        const int total = ReportCount(*unit.kind);
        if (i == 0) continue;  // --port's tile, still waiting
        window.UnitStarted(unit, total);
        DownloadOutcome outcome;
        outcome.device = unit;
        outcome.reportsTotal = total;
        outcome.duration = std::chrono::milliseconds(2400 + 37 * i);
        switch (i % 6) {
            case 1:
            case 4: station.running.push_back({unit, total * (i + 2) / 9, total, false}); continue;
            case 2:
                outcome.code = DownloadCode::kSent;
                outcome.reportsSent = total;
                ++counts.passed;
                break;
            case 3:
                outcome.code = DownloadCode::kFailed;
                outcome.reportsSent = total / 3;
                outcome.reason = "report " + std::to_string(total / 3 + 1) +
                                 " could not be written: the device is gone (unplugged?)";
                ++counts.failed;
                break;
            case 5:
                outcome.code = DownloadCode::kWrongDevice;
                outcome.reason = "the file is signed for Chunk8 only, not for this device";
                ++counts.failed;
                break;
            default:
                if (i % 12 == 0) {
                    outcome.code = DownloadCode::kSkipped;
                    outcome.reason = "recorded ok with this file (checksum 2923): not flashed "
                                     "again (--once)";
                    ++counts.skipped;
                    break;
                }
                outcome.code = DownloadCode::kStopped;
                outcome.reportsSent = total / 2;
                outcome.reason = "interrupted: the device holds a partial image";
                ++counts.stopped;
                break;
        }
        window.UnitEnded(now - std::chrono::seconds(tiles - i), outcome, counts, {});
    }
    if (tiles == 1) {
        DownloadOutcome outcome;
        outcome.device = Unit(0);
        outcome.code = DownloadCode::kSent;
        outcome.reportsSent = outcome.reportsTotal = ReportCount(DeviceKind::kBlock64);
        outcome.duration = std::chrono::milliseconds(2411);
        window.UnitEnded(now, outcome, {1, 0, 0}, {});
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 6) {
        std::fputs("usage: station-screenshots OUT.png WIDTH HEIGHT TILES light|dark\n", stderr);
        return 2;
    }
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (args[5] == QStringLiteral("dark")) QApplication::setPalette(DarkPalette());
    const int tiles = args[4].toInt();
    fwu::qt::test::FakePrompts prompts;
    StillStation station;
    std::vector<std::string> ports;
    if (tiles > 1) ports.push_back(Unit(0).usbPort);
    fwu::qt::StationWindow window(
        {QStringLiteral("/srv/line1/fw-1.4.2.hex"), QStringLiteral("2923"),
         QStringLiteral("good, key 8A3F21C0D94E7B15 (maker 2026), version 1.4.2"),
         QStringLiteral("/var/lib/firmware-update/line1.csv")},
        prompts, ports);
    window.resize(args[2].toInt(), args[3].toInt());
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    window.Attach(station);
    Feed(window, station, tiles);
    // Two polls of the snapshot and the paint that follows them.
    QTest::qWait(300);
    return window.grab().save(args[1]) ? 0 : 1;
}
