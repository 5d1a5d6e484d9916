// The station window on the offscreen platform, fed the station's events directly: the grid
// of tiles, what a tile and the counters say, the table and its copy, the log's failure,
// Stop and closing while units run.
#include <chrono>
#include <memory>

#include <QApplication>
#include <QClipboard>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "FakePrompts.h"
#include "StationTile.h"
#include "StationUnitsTable.h"
#include "StationWindow.h"

namespace fwu::qt::test {

// Named, not anonymous: the fixture below holds a FakeControl, and a unity build includes this
// file, where a member of an anonymous namespace's type is an error.

const auto kWall = std::chrono::system_clock::time_point() + std::chrono::hours(500000);

// Tests the station window by calling its event methods (UnitStarted, UnitEnded, UnitRecovered,
// StationEnded) directly and checking the tiles, counters, units table, log line, Stop and
// closing. FakeControl is what the window gets from Attach: it counts RequestStop calls and
// returns, as the snapshot the window polls, whatever running units a test stores in it.
// FakePrompts records the questions the window asks and answers them from its queue of replies.
// init resets both before every test. Open builds, shows and attaches a fresh window, and cleanup
// destroys it so no window outlives its test.
class FakeControl : public StationControl {
public:
    int stops = 0;
    std::vector<RunningUnit> running;
    void RequestStop() override { ++stops; }
    std::vector<RunningUnit> Snapshot() const override { return running; }
};

// Each index gives its own path, port 1-(i+1) and serial SIM<i>, all Chunk8; the tests rely on
// this, e.g. Unit(2) appears in the table as port 1-3 and serial SIM2.
DeviceIdentity Unit(int i) {
    DeviceIdentity device;
    device.path = "sim" + std::to_string(i);
    device.usbPort = "1-" + std::to_string(i + 1);
    device.serialNumber = "SIM" + std::to_string(i);
    device.kind = DeviceKind::kChunk8;
    return device;
}

// Builds an ended unit of 2049 reports: kSent has all 2049 sent, any other code 10. Duration is
// 1000+i ms, so Unit(2)'s 1002 ms is the longest in a duration sort, though every one still reads
// 1.0 s.
DownloadOutcome Outcome(int i, DownloadCode code, std::string reason = {}) {
    DownloadOutcome outcome;
    outcome.code = code;
    outcome.device = Unit(i);
    outcome.reportsTotal = 2049;
    outcome.reportsSent = code == DownloadCode::kSent ? 2049 : 10;
    outcome.reason = std::move(reason);
    outcome.duration = std::chrono::milliseconds(1000 + i);
    return outcome;
}

class StationWindowTest : public QObject {
    Q_OBJECT

private:
    FakePrompts prompts;
    FakeControl control;
    // Held by pointer so cleanup can destroy the window between tests and Open can build a new one
    // with the ports each test asks for.
    std::unique_ptr<StationWindow> window;

    // Attach comes only after the window is exposed, so the window polls this test's FakeControl
    // from then on.
    void Open(const std::vector<std::string>& ports = {}) {
        window = std::make_unique<StationWindow>(
            StationHeading{QStringLiteral("/tmp/fw.hex"), QStringLiteral("1A2B"),
                           QStringLiteral("none (fw.hex.minisig)"), QStringLiteral("/tmp/u.csv")},
            prompts, ports);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->Attach(control);
    }

private slots:
    // Assigns fresh objects, so stops, running, questions and replies all start empty in every
    // test.
    void init() {
        prompts = FakePrompts();
        control = FakeControl();
    }
    void cleanup() { window.reset(); }

    // Each row pairs a tile count with the columns TileColumns must give, e.g. 5 tiles need 3
    // columns and 16 need 4.
    void GridFitsTheTiles_data() {
        QTest::addColumn<int>("tiles");
        QTest::addColumn<int>("columns");
        QTest::newRow("1") << 1 << 1;
        QTest::newRow("2") << 2 << 2;
        QTest::newRow("4") << 4 << 2;
        QTest::newRow("5") << 5 << 3;
        QTest::newRow("9") << 9 << 3;
        QTest::newRow("16") << 16 << 4;
    }
    void GridFitsTheTiles() {
        QFETCH(int, tiles);
        QFETCH(int, columns);
        QCOMPARE(TileColumns(tiles), columns);
        Open();
        window->resize(1280, 800);
        for (int i = 0; i < tiles; ++i) window->UnitStarted(Unit(i), 2049);
        QCOMPARE(static_cast<int>(window->TileWidgets().size()), tiles);
        // Every tile is shown, whole, in the tiles' area (once the layout has run).
        QCoreApplication::sendPostedEvents();
        for (StationTile* tile : window->TileWidgets()) {
            QVERIFY(tile->isVisible());
            // A tile whose geometry lies inside its parent's rect is not cut off at 1280x800.
            QVERIFY(tile->parentWidget()->rect().contains(tile->geometry()));
        }
    }

    void TileTellsStateReasonAndName() {
        // The port given at opening gets its own waiting tile at index 0, so the unit started
        // afterwards lands on tile 1.
        Open({"1-9"});
        QCOMPARE(window->TileWidgets().size(), std::size_t(1));
        QCOMPARE(window->TileWidgets()[0]->StateText(), QStringLiteral("waiting"));
        window->UnitStarted(Unit(0), 2049);
        control.running = {{Unit(0), 500, 2049}};
        // Progress reaches the tile only when the window next polls the control's snapshot, hence
        // a retrying compare with a 20 s ceiling.
        QTRY_COMPARE_WITH_TIMEOUT(
            window->TileWidgets()[1]->findChild<QProgressBar*>("tileProgress")->value(), 500,
            20000);
        QCOMPARE(window->TileWidgets()[1]->StateText(), QStringLiteral("flashing"));
        control.running.clear();
        // The snapshot no longer lists the unit once it has ended, as a real station's would.
        window->UnitEnded(kWall, Outcome(0, DownloadCode::kFailed, "write 11 failed: gone"),
                          {0, 1, 0}, {});
        StationTile* tile = window->TileWidgets()[1];
        QCOMPARE(tile->StateText(), QStringLiteral("FAILED"));
        QCOMPARE(tile->ReasonText(), QStringLiteral("write 11 failed: gone"));
        // The accessible name joins port, state, serial, kind and reason into one sentence.
        QCOMPARE(tile->accessibleName(),
                 QStringLiteral("Port 1-1: FAILED, serial SIM0, Chunk8, write 11 failed: gone"));
        QVERIFY(window->CountersText().startsWith(
            QStringLiteral("passed 0   failed 1   stopped 0   ")));
    }

    // The table shows the newest unit first, sorts by a column and copies the rows chosen.
    void TableSortsAndCopies() {
        Open();
        // Rows end one second apart; the newest (SIM2) must be row 0 and the first, PASSED, row 2.
        window->UnitEnded(kWall, Outcome(0, DownloadCode::kSent), {1, 0, 0}, {});
        window->UnitEnded(kWall + std::chrono::seconds(1),
                          Outcome(1, DownloadCode::kWrongDevice, "not for Chunk8"), {1, 1, 0}, {});
        window->UnitEnded(kWall + std::chrono::seconds(2),
                          Outcome(2, DownloadCode::kStopped, "stopped"), {1, 1, 1}, {});
        StationUnitsView* view = window->UnitsView();
        QCOMPARE(view->model()->rowCount(), 3);
        auto cell = [&](int row, int column) {
            return view->model()->index(row, column).data().toString();
        };
        QCOMPARE(cell(0, StationUnitsModel::kSerial), QStringLiteral("SIM2"));
        QCOMPARE(cell(2, StationUnitsModel::kResult), QStringLiteral("PASSED"));
        // Ascending by result puts PASSED before REFUSED; the descending duration sort then puts
        // Unit(2), at 1002 ms, first.
        view->sortByColumn(StationUnitsModel::kResult, Qt::AscendingOrder);
        QCOMPARE(cell(0, StationUnitsModel::kResult), QStringLiteral("PASSED"));
        QCOMPARE(cell(1, StationUnitsModel::kResult), QStringLiteral("REFUSED"));
        view->sortByColumn(StationUnitsModel::kDuration, Qt::DescendingOrder);
        QCOMPARE(cell(0, StationUnitsModel::kSerial), QStringLiteral("SIM2"));

        // After the duration sort rows 0 and 1 are SIM2 and SIM1; the copy has one tab-separated
        // line per chosen row, in view order.
        view->selectRow(0);
        view->selectionModel()->select(view->model()->index(1, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QString text = view->SelectedText();
        const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[0].contains(QStringLiteral("\t1-3\tSIM2\tSTOPPED\t1.0 s\tstopped")));
        QVERIFY(lines[1].contains(QStringLiteral("\t1-2\tSIM1\tREFUSED\t1.0 s\tnot for Chunk8")));
        view->setFocus();
        // Ctrl+C on the focused view must put exactly the SelectedText on the clipboard.
        QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
    }

    // The units an earlier run left unfinished: rows of their own, in italics and with a
    // tooltip, on no tile and in no count of this run, and the heading says how many.
    void RecoveredUnitsAreRowsOfTheirOwn() {
        Open();
        QVERIFY(!window->CountersText().contains(QStringLiteral("recovered")));
        DeviceIdentity old = Unit(7);
        // A newline in the serial checks that the table escapes it, showing it as \x0A.
        old.serialNumber = "OLD\n7";
        const QString reason =
            QStringLiteral("the station stopped while this unit was being flashed");
        window->UnitRecovered(kWall - std::chrono::hours(1), old, reason);
        // Both recovered units are older than the one that ends next, so they sit below it; the
        // counters say 2 recovered while no tile is added.
        window->UnitRecovered(kWall - std::chrono::hours(1), Unit(8), QStringLiteral("stopped"));
        window->UnitEnded(kWall, Outcome(0, DownloadCode::kSent), {1, 0, 0}, {});
        QVERIFY2(window->CountersText().startsWith(QStringLiteral(
                     "passed 1   failed 0   stopped 0   - units per hour   2 recovered from the "
                     "last run")),
                 qPrintable(window->CountersText()));
        QVERIFY(window->TileWidgets().size() == 1);
        QAbstractItemModel* model = window->UnitsView()->model();
        QCOMPARE(model->rowCount(), 3);
        auto cell = [&](int row, int column, int role = Qt::DisplayRole) {
            return model->index(row, column).data(role);
        };
        QCOMPARE(cell(0, StationUnitsModel::kResult).toString(), QStringLiteral("PASSED"));
        QVERIFY(!cell(0, StationUnitsModel::kResult, Qt::FontRole).value<QFont>().italic());
        QVERIFY(cell(0, StationUnitsModel::kSerial, Qt::ToolTipRole).isNull());
        QCOMPARE(cell(2, StationUnitsModel::kResult).toString(), QStringLiteral("UNKNOWN"));
        QCOMPARE(cell(2, StationUnitsModel::kSerial).toString(), QStringLiteral("OLD\\x0A7"));
        QCOMPARE(cell(2, StationUnitsModel::kPort).toString(), QStringLiteral("1-8"));
        QCOMPARE(cell(2, StationUnitsModel::kDuration).toString(), QStringLiteral("-"));
        QCOMPARE(cell(2, StationUnitsModel::kReason).toString(), reason);
        // Both recovered units share one time, so the two recovered rows show the same time text.
        QCOMPARE(cell(2, StationUnitsModel::kTime).toString(),
                 cell(1, StationUnitsModel::kTime).toString());
        for (int column = 0; column < StationUnitsModel::kColumns; ++column) {
            QVERIFY(cell(2, column, Qt::FontRole).value<QFont>().italic());
            QVERIFY(cell(2, column, Qt::ToolTipRole).toString().startsWith(
                QStringLiteral("From the last run")));
        }
    }

    // Tab goes from Stop through the tiles in their order to the table.
    void FocusGoesThroughTheTilesInOrder() {
        Open();
        for (int i = 0; i < 3; ++i) window->UnitStarted(Unit(i), 2049);
        // Tab moves focus only inside an active window, so the test waits for activation first.
        QApplication::setActiveWindow(window.get());
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->StopButton()->setFocus();
        QList<QWidget*> order;
        // Four Tabs from Stop must reach the three tiles and then the table.
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget();
        }
        const std::vector<StationTile*> tiles = window->TileWidgets();
        QCOMPARE(order, (QList<QWidget*>{tiles[0], tiles[1], tiles[2], window->UnitsView()}));
    }

    void LogFailureShowsAboveTheTiles() {
        Open();
        // Before any failure the log line is just the log's path.
        QCOMPARE(window->LogText(), QStringLiteral("/tmp/u.csv"));
        window->UnitEnded(kWall, Outcome(0, DownloadCode::kSent), {1, 0, 0},
                          QStringLiteral("No space left on device"));
        QCOMPARE(window->LogText(), QStringLiteral("/tmp/u.csv: FAILED: No space left on device"));
    }

    void StopAsksTheStationOnce() {
        Open();
        QPushButton* stop = window->StopButton();
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(control.stops, 1);
        QVERIFY(!stop->isEnabled());
        // Calling Stop after the click must not ask the station a second time.
        window->Stop();
        QCOMPARE(control.stops, 1);
        window->StationEnded(QStringLiteral("Station ended."));
        QVERIFY(!window->Running());
        QVERIFY(!stop->isEnabled());
    }

    // Units running: a No keeps the station and the window; a Yes stops it the way Stop does,
    // and the window closes only once the station has ended.
    void CloseWhileUnitsRunAsksThenStops() {
        Open();
        window->UnitStarted(Unit(0), 2049);
        window->UnitStarted(Unit(1), 2049);
        // With units running, close is refused and a question asked; with no reply queued, the
        // station keeps running and the window stays.
        QVERIFY(!window->close());
        QCOMPARE(prompts.questions.size(), std::size_t(1));
        QVERIFY(prompts.questions[0].startsWith(QStringLiteral("2 unit(s) are being flashed")));
        QCOMPARE(control.stops, 0);
        QVERIFY(window->isVisible());

        // A queued Yes makes the second close call RequestStop, yet the window stays open until
        // the station has ended.
        prompts.replies.push_back(true);
        QVERIFY(!window->close());
        QCOMPARE(control.stops, 1);
        QVERIFY(window->isVisible());
        window->UnitEnded(kWall, Outcome(0, DownloadCode::kStopped, "stopped"), {0, 0, 1}, {});
        window->UnitEnded(kWall, Outcome(1, DownloadCode::kStopped, "stopped"), {0, 0, 2}, {});
        // StationEnded after the requested stop closes the window without asking again, so the
        // question count stays at 2.
        window->StationEnded(QStringLiteral("Station ended."));
        QVERIFY(!window->isVisible());
        QCOMPARE(prompts.questions.size(), std::size_t(2));
    }

    void CloseWithoutUnitsStopsWithoutAsking() {
        Open();
        // With no units, close is still refused at first: it requests a stop without asking, and
        // the window hides only after StationEnded.
        QVERIFY(!window->close());
        QVERIFY(prompts.questions.empty());
        QCOMPARE(control.stops, 1);
        window->StationEnded(QStringLiteral("Station ended."));
        QVERIFY(!window->isVisible());
    }
};

}  // namespace fwu::qt::test

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot as a test, with
// init and cleanup around it.
QTEST_MAIN(fwu::qt::test::StationWindowTest)
#include "StationWindowTest.moc"
