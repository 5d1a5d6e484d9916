// The station board: which tile a unit goes to, what a tile shows from start to end and
// after, the units it remembers, and what each outcome ends a tile in.
#include <chrono>

#include <QTest>

#include "StationBoard.h"

// Registering the enums lets QTest::addColumn and QFETCH carry DownloadCode and TileState as
// columns of the data-driven table below.
Q_DECLARE_METATYPE(fwu::DownloadCode)
Q_DECLARE_METATYPE(fwu::qt::TileState)

namespace fwu::qt::test {

namespace {

using std::chrono::milliseconds;

// Fixed times keep the test repeatable. kStart is where the board starts measuring its rate, so
// Counters at kStart plus 30 minutes sees half an hour. kWall is only handed to UnitEnded as a
// wall-clock end time.
const auto kStart = std::chrono::steady_clock::time_point() + std::chrono::hours(1);
const auto kWall = std::chrono::system_clock::time_point() + std::chrono::hours(500000);

// Every test unit is a Block64. The board keys a unit's tile by its USB port, or by its node path
// when the port is empty.
DeviceIdentity Unit(const std::string& path, const std::string& port, const std::string& serial) {
    DeviceIdentity device;
    device.path = path;
    device.usbPort = port;
    device.serialNumber = serial;
    device.kind = DeviceKind::kBlock64;
    return device;
}

// Every outcome has 257 reports in total and lasts 1.5 s. Only codes other than kSent get a
// reason, which is why reasonShown is false just for the sent row.
DownloadOutcome Outcome(const DeviceIdentity& device, DownloadCode code, int sent = 257) {
    DownloadOutcome outcome;
    outcome.code = code;
    outcome.device = device;
    outcome.reportsSent = sent;
    outcome.reportsTotal = 257;
    outcome.duration = milliseconds(1500);
    if (code != DownloadCode::kSent) outcome.reason = "write 3 failed: gone";
    return outcome;
}

}  // namespace

class StationBoardTest : public QObject {
    Q_OBJECT

private slots:
    // Several codes share one end state: kCannotOpen and kUntrusted end as kFailed, and
    // kWrongDevice and kOlder end as kRefused.
    void OutcomeEndsTileInItsState_data() {
        QTest::addColumn<DownloadCode>("code");
        QTest::addColumn<TileState>("state");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("reasonShown");
        QTest::newRow("sent") << DownloadCode::kSent << TileState::kPassed << "PASSED" << false;
        QTest::newRow("failed") << DownloadCode::kFailed << TileState::kFailed << "FAILED" << true;
        QTest::newRow("stopped") << DownloadCode::kStopped << TileState::kStopped << "STOPPED"
                                 << true;
        QTest::newRow("wrong device")
            << DownloadCode::kWrongDevice << TileState::kRefused << "REFUSED" << true;
        QTest::newRow("cannot open")
            << DownloadCode::kCannotOpen << TileState::kFailed << "FAILED" << true;
        QTest::newRow("untrusted")
            << DownloadCode::kUntrusted << TileState::kFailed << "FAILED" << true;
        QTest::newRow("skipped")
            << DownloadCode::kSkipped << TileState::kSkipped << "SKIPPED" << true;
        QTest::newRow("older") << DownloadCode::kOlder << TileState::kRefused << "REFUSED" << true;
    }
    // For each row, the tile flashes once its unit starts. After the unit ends, the tile holds the
    // row's state, word and reason. The newest Recent entry carries the same state, and no unit is
    // left counted as running.
    void OutcomeEndsTileInItsState() {
        QFETCH(DownloadCode, code);
        QFETCH(TileState, state);
        QFETCH(QString, word);
        QFETCH(bool, reasonShown);
        StationBoard board(kStart);
        const DeviceIdentity unit = Unit("sim0", "1-1", "A");
        board.UnitStarted(unit, 257);
        QCOMPARE(board.Tiles().front().state, TileState::kFlashing);
        board.UnitEnded(kWall, Outcome(unit, code, 3), {});
        const Tile& tile = board.Tiles().front();
        QCOMPARE(tile.state, state);
        QCOMPARE(QString::fromLatin1(TileStateWord(tile.state).data()), word);
        QCOMPARE(!tile.reason.empty(), reasonShown);
        QCOMPARE(board.Recent().back().result, state);
        QCOMPARE(board.Running(), 0);
    }

    // A port's tile holds its result, through the unplug, until the next unit starts there,
    // whatever node the system gives it.
    void TileKeepsResultUntilNextUnitOnItsPort() {
        // Two units on two ports of one hub: the first one's end changes only its own tile, and
        // the other keeps flashing.
        StationBoard board(kStart);
        const DeviceIdentity first = Unit("/dev/hidraw3", "1-2.1", "A");
        const DeviceIdentity other = Unit("/dev/hidraw4", "1-2.2", "B");
        board.UnitStarted(first, 257);
        board.UnitStarted(other, 257);
        board.UnitEnded(kWall, Outcome(first, DownloadCode::kFailed, 3), {});
        QCOMPARE(board.Tiles()[0].state, TileState::kFailed);
        QCOMPARE(board.Tiles()[1].state, TileState::kFlashing);

        // A new node and a new serial on port 1-2.1 take over tile 0 instead of adding a third
        // tile. The failed unit's reason and report count are cleared for the new unit.
        const DeviceIdentity next = Unit("/dev/hidraw5", "1-2.1", "C");
        board.UnitStarted(next, 257);
        QCOMPARE(board.Tiles().size(), std::size_t(2));
        const Tile& tile = board.Tiles()[0];
        QCOMPARE(tile.state, TileState::kFlashing);
        QCOMPARE(tile.device.serialNumber, std::string("C"));
        QVERIFY(tile.reason.empty());
        QCOMPARE(tile.reportsSent, 0);
    }

    // Without a port, the node is all that tells units apart.
    void UnitWithoutPortGetsTileOfItsNode() {
        // The first two units have no port, so they are keyed "sim0" and "sim1". The third has a
        // port, so its key is "1-1", not its node.
        StationBoard board(kStart);
        board.UnitStarted(Unit("sim0", "", "A"), 257);
        board.UnitStarted(Unit("sim1", "", "B"), 257);
        board.UnitStarted(Unit("sim2", "1-1", "C"), 257);
        QCOMPARE(board.Tiles().size(), std::size_t(3));
        QCOMPARE(board.Tiles()[0].key, std::string("sim0"));
        QCOMPARE(board.Tiles()[2].key, std::string("1-1"));
    }

    // AddPort puts up a waiting tile before any unit is seen. The first unit on that port takes
    // over the tile, and the tile count stays at one.
    void OwnedPortWaitsForItsFirstUnit() {
        StationBoard board(kStart);
        board.AddPort("1-4");
        QCOMPARE(board.Tiles().size(), std::size_t(1));
        QCOMPARE(board.Tiles()[0].state, TileState::kWaiting);
        board.UnitStarted(Unit("sim0", "1-4", "A"), 257);
        QCOMPARE(board.Tiles().size(), std::size_t(1));
        QCOMPARE(board.Tiles()[0].state, TileState::kFlashing);
    }

    // The snapshot may still name a unit whose end has been told: its result stays.
    void ProgressReachesOnlyTheRunningUnit() {
        // Progress is matched by node path, so the report for "sim9", which names no running unit,
        // changes nothing. After the end, a late 110 for sim0 leaves the outcome's 120 in place.
        StationBoard board(kStart);
        const DeviceIdentity unit = Unit("sim0", "1-1", "A");
        board.UnitStarted(unit, 257);
        board.UnitProgress("sim0", 100, 257);
        board.UnitProgress("sim9", 200, 257);
        QCOMPARE(board.Tiles()[0].reportsSent, 100);
        board.UnitEnded(kWall, Outcome(unit, DownloadCode::kFailed, 120), {});
        board.UnitProgress("sim0", 110, 257);
        QCOMPARE(board.Tiles()[0].reportsSent, 120);
        QCOMPARE(board.Tiles()[0].state, TileState::kFailed);
    }

    // 205 units pass through one tile, and Recent keeps only the newest kRecentUnits of them, 200.
    // Serials 0 to 4 are dropped, so the oldest left is "5" and the newest is "204".
    void RecentHoldsTheLast200Units() {
        StationBoard board(kStart);
        for (int i = 0; i < 205; ++i) {
            const DeviceIdentity unit = Unit("sim0", "1-1", std::to_string(i));
            board.UnitStarted(unit, 257);
            board.UnitEnded(kWall + milliseconds(i), Outcome(unit, DownloadCode::kSent), {});
        }
        QCOMPARE(board.Recent().size(), StationBoard::kRecentUnits);
        QCOMPARE(board.Recent().front().device.serialNumber, std::string("5"));
        QCOMPARE(board.Recent().back().device.serialNumber, std::string("204"));
    }

    // The counts are the station's; the rate is over the time since the board began.
    void CountersAreTheStationsWithTheRate() {
        // The counters come from the passed {2, 3, 1} (passed, failed, stopped), not from this
        // unit's wrong-device outcome. Six units over 0.5 h gives 12 per hour, and with no time
        // elapsed at kStart the rate is 0.0.
        StationBoard board(kStart);
        const DeviceIdentity unit = Unit("sim0", "1-1", "A");
        board.UnitStarted(unit, 257);
        board.UnitEnded(kWall, Outcome(unit, DownloadCode::kWrongDevice, 0), {2, 3, 1});
        const BoardCounters counters = board.Counters(kStart + std::chrono::minutes(30));
        QCOMPARE(counters.units.passed, 2);
        QCOMPARE(counters.units.failed, 3);
        QCOMPARE(counters.units.stopped, 1);
        QCOMPARE(counters.unitsPerHour, 12.0);
        QCOMPARE(board.Counters(kStart).unitsPerHour, 0.0);
    }
};

}  // namespace fwu::qt::test

// The board is tested without any window, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(fwu::qt::test::StationBoardTest)
#include "StationBoardTest.moc"
