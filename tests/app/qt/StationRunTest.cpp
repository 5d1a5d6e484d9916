// The production station in the desktop program, run for real over 8 simulated units on the
// offscreen platform: the tiles, counters, table and log after faults and refusals, Stop and
// closing while the units run (every unit logged, none half), the updater window's
// "Production Station…" item, and a file no unit could take.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <QAction>
#include <QFile>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "DeviceLine.h"
#include "FakePrompts.h"
#include "MinisignTool.h"
#include "SimulationArguments.h"
#include "StationJournal.h"
#include "StationRun.h"
#include "StationTile.h"
#include "StationUnitsTable.h"
#include "UnitLog.h"
#include "UpdaterWindow.h"

namespace fwu::qt::test {

// Named, not anonymous: the fixture below holds these types, and a unity build includes this
// file, where a member of an anonymous namespace's type is an error.

constexpr int kStationTimeoutMs = 120000;

QString ExampleFile() {
    return QStringLiteral(FWU_EXAMPLE_FIRMWARE);
}

QStringList LogRows(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList rows =
        QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    rows.removeFirst();  // the header
    return rows;
}

// Holds every write after the first `free` ones until Open(): units that are surely all
// running when the test acts.
class WriteGate {
public:
    explicit WriteGate(int free_) : free(free_) {}
    void Before(int writeNumber) {
        if (writeNumber <= free) return;
        std::unique_lock lock(mutex);
        ++waiting;
        opened.wait(lock, [this] { return isOpen; });
    }
    bool Holding() {
        std::lock_guard lock(mutex);
        return waiting > 0;
    }
    void Open() {
        {
            std::lock_guard lock(mutex);
            isOpen = true;
        }
        opened.notify_all();
    }

private:
    const int free;
    std::mutex mutex;
    std::condition_variable opened;
    int waiting = 0;
    bool isOpen = false;
};

class StationRunTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SimulatedTransport> sim;
    std::unique_ptr<WriteGate> gate;
    FakePrompts prompts;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<StationRun> run;

    void Simulate(const std::vector<std::string>& devices, const std::vector<std::string>& faults) {
        AddSimulatedDevices(*sim, {devices, faults});
    }
    StationServices Services() {
        return {*sim, prompts, [] { return std::make_unique<PollingDeviceChanges>(); },
                [this](const DeviceIdentity& device, const Image& image) {
                    return sim->CheckReceived(device.path, image);
                }};
    }
    QString LogPath() const { return files->filePath(QStringLiteral("units.csv")); }
    StationWindow& Start(int count, TrustPolicy policy = {}, QString file = ExampleFile()) {
        run = std::make_unique<StationRun>(Services(), std::move(policy));
        const StationFileCheck& check = run->Prepare({file, LogPath(), {}, count});
        if (!check.startable) qFatal("not startable: %s", qPrintable(check.problem));
        run->Start();
        return *run->Window();
    }
    void WaitForEnd(StationWindow& window) {
        QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), kStationTimeoutMs);
    }
    // Every unit started and at least one write held at the gate.
    void WaitUntilAllRun(StationWindow& window, int units) {
        QTRY_VERIFY_WITH_TIMEOUT(window.Board().Running() == units && gate->Holding(),
                                 kStationTimeoutMs);
    }
    // The station has asked every running unit to stop: each ends at its next report.
    void WaitUntilAllStopping(int units) {
        QTRY_VERIFY_WITH_TIMEOUT(AllStopping(units), kStationTimeoutMs);
    }
    bool AllStopping(int units) const {
        const std::vector<RunningUnit> running = run->Session()->Snapshot();
        return static_cast<int>(running.size()) == units &&
               std::all_of(running.begin(), running.end(),
                           [](const RunningUnit& unit) { return unit.stopping; });
    }
    // Closes the ended station's window as its user would: the program's exit status.
    ExitStatus CloseAndWait(StationWindow& window) {
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        return run->WaitUntilClosed();
    }
    static QStringList States(StationWindow& window) {
        QStringList states;
        for (StationTile* tile : window.TileWidgets()) states << tile->StateText();
        return states;
    }

private slots:
    void init() {
        sim = std::make_unique<SimulatedTransport>();
        prompts = FakePrompts();
        files = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        if (gate) gate->Open();
        run.reset();
        gate.reset();
        sim.reset();
        files.reset();
    }

    // Eight units, three of them faulty: each tile, the counters, the table and the log.
    void EightUnitsWithFaults() {
        Simulate({"block64", "chunk8", "addressed32", "addressed32b", "block64", "chunk8",
                  "addressed32", "block64"},
                 {"2:write=5", "4:vanish=10", "6:noopen=Permission denied"});
        StationWindow& window = Start(8);
        WaitForEnd(window);
        QCOMPARE(States(window), QStringList({"PASSED", "PASSED", "FAILED", "PASSED", "FAILED",
                                              "PASSED", "FAILED", "PASSED"}));
        const std::vector<StationTile*> tiles = window.TileWidgets();
        QVERIFY(tiles[0]->ReasonText().isEmpty());
        QVERIFY2(tiles[2]->ReasonText().contains(QStringLiteral("5")),
                 qPrintable(tiles[2]->ReasonText()));
        QVERIFY2(tiles[6]->ReasonText().contains(QStringLiteral("Permission denied")),
                 qPrintable(tiles[6]->ReasonText()));
        QVERIFY(tiles[4]->accessibleName().startsWith(
            QStringLiteral("Port 1-5: FAILED, serial SIM4, Block64")));
        QVERIFY(
            window.CountersText().startsWith(QStringLiteral("passed 5   failed 3   stopped 0")));
        QCOMPARE(window.UnitsView()->model()->rowCount(), 8);
        QCOMPARE(LogRows(LogPath()).size(), 8);
        QCOMPARE(window.EndText(), QStringLiteral("Station ended: 5 passed, 3 failed, 0 stopped."));
        // The bars followed the units: every passed unit's is full.
        QCOMPARE(tiles[1]->findChild<QProgressBar*>("tileProgress")->value(), 2049);
        QCOMPARE(CloseAndWait(window), ExitStatus::kDownloadFailed);
    }

    // A note a killed run left in the journal: the station logs it as unknown at its start,
    // and the window shows it as a row of its own, told apart from this run's unit.
    void UnitTheLastRunLeftShowsAsRecovered() {
        {
            station::StationJournal journal;
            std::string error;
            QCOMPARE(journal.Open(LogPath().toStdString(), error), station::JournalOpen::kOpen);
            DeviceIdentity old;
            old.path = "sim9";
            old.usbPort = "1-9";
            old.serialNumber = "LEFT-1";
            const station::UnitNote note{"0b6f3c52-8d0e-4c1a-9f6e-2a7d1c3b5e40",
                                         std::chrono::system_clock::now(), "fw.hex", "2923",
                                         "line1", old};
            QVERIFY2(journal.Note(note, error), error.c_str());
        }
        Simulate({"chunk8"}, {});
        StationWindow& window = Start(1);
        WaitForEnd(window);
        const QString counters = window.CountersText();
        QVERIFY2(counters.startsWith(QStringLiteral("passed 1   failed 0   stopped 0")) &&
                     counters.endsWith(QStringLiteral("1 recovered from the last run")),
                 qPrintable(counters));
        QCOMPARE(States(window), QStringList({"PASSED"}));
        QAbstractItemModel* model = window.UnitsView()->model();
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->index(1, StationUnitsModel::kSerial).data().toString(),
                 QStringLiteral("LEFT-1"));
        QCOMPARE(model->index(1, StationUnitsModel::kResult).data().toString(),
                 QStringLiteral("UNKNOWN"));
        QCOMPARE(model->index(1, StationUnitsModel::kReason).data().toString(),
                 QString::fromLatin1(station::kUnfinishedReason));
        const QStringList rows = LogRows(LogPath());
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows[0].contains(QStringLiteral(",LEFT-1,")) &&
                     rows[0].endsWith(QStringLiteral(",0b6f3c52-8d0e-4c1a-9f6e-2a7d1c3b5e40,")),
                 qPrintable(rows[0]));
        QCOMPARE(window.EndText(), QStringLiteral("Station ended: 1 passed, 0 failed, 0 stopped."));
        QCOMPARE(CloseAndWait(window), ExitStatus::kOk);
    }

    // A unit the signed file is not for is refused, and counted as failed, as the
    // command-line station counts it.
    void UnitTheFileIsNotForIsRefused() {
        if (!fwu::test::MinisignAvailable()) QSKIP("minisign is not installed");
        const QString file = files->filePath(QStringLiteral("fw.hex"));
        QVERIFY(QFile::copy(ExampleFile(), file));
        fwu::test::MinisignKeys maker(files->path().toStdString(), "maker");
        maker.Sign(file.toStdString(), "for:Chunk8");
        TrustPolicy policy;
        QVERIFY(AddTrustedKeyFile(policy, maker.PublicKey()).empty());
        Simulate({"chunk8", "block64"}, {});
        StationWindow& window = Start(2, policy, file);
        WaitForEnd(window);
        QCOMPARE(States(window), QStringList({"PASSED", "REFUSED"}));
        QVERIFY(!window.TileWidgets()[1]->ReasonText().isEmpty());
        QVERIFY(
            window.CountersText().startsWith(QStringLiteral("passed 1   failed 1   stopped 0")));
        QCOMPARE(CloseAndWait(window), ExitStatus::kRefused);
    }

    // A unit the log has with this file is skipped, untouched, and counted as skipped.
    void UnitRecordedWithThisFileIsSkipped() {
        Simulate({"block64", "block64"}, {"0:serial=ONCE"});
        QFile log(LogPath());
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(station::kUnitLogHeader);
        log.write("2026-12-01T10:00:00Z,old.hex,2923,sim9,1-9,ONCE,Block64,ok,257,257,900,,,s,"
                  "0b6a3c1e-2f4d-4e5a-9b7c-8d9e0f1a2b3c,\n");
        log.close();
        run = std::make_unique<StationRun>(Services(), TrustPolicy{});
        StationRequest request{ExampleFile(), LogPath(), {}, 2};
        request.once = true;
        QVERIFY(run->Prepare(request).startable);
        run->Start();
        StationWindow& window = *run->Window();
        WaitForEnd(window);
        QCOMPARE(States(window), QStringList({"SKIPPED", "PASSED"}));
        QCOMPARE(sim->State(0).opens, 0);
        QVERIFY2(window.CountersText().startsWith(
                     QStringLiteral("passed 1   failed 0   stopped 0   skipped 1")),
                 qPrintable(window.CountersText()));
        QCOMPARE(window.EndText(),
                 QStringLiteral("Station ended: 1 passed, 0 failed, 0 stopped, 1 skipped."));
        QCOMPARE(CloseAndWait(window), ExitStatus::kOk);
    }

    // The rules' refusals, before anything starts: no log; no older without a version.
    void TriageRefusalsStartNothing() {
        run = std::make_unique<StationRun>(Services(), TrustPolicy{});
        StationRequest request{ExampleFile(), QString(), {}, 0};
        request.once = true;
        const StationFileCheck& noLog = run->Prepare(request);
        QVERIFY(!noLog.startable);
        QCOMPARE(noLog.status, ExitStatus::kUsage);
        request = {ExampleFile(), LogPath(), {}, 0};
        request.noOlder = true;
        const StationFileCheck& unsignedFile = run->Prepare(request);
        QVERIFY(!unsignedFile.startable);
        QCOMPARE(unsignedFile.status, ExitStatus::kRefused);
        QVERIFY2(unsignedFile.problem.contains(QStringLiteral("--no-older")),
                 qPrintable(unsignedFile.problem));
        QVERIFY(!QFile::exists(LogPath()));
    }

    // Stop while every unit runs: each stops between two reports and is logged, once; the
    // program then ends as an interrupted command-line station does.
    void StopEndsEveryUnitLogged() {
        Simulate(std::vector<std::string>(8, "block64"), {});
        gate = std::make_unique<WriteGate>(8 * 3);
        sim->SetBeforeWrite([this](int number) { gate->Before(number); });
        StationWindow& window = Start(0);
        WaitUntilAllRun(window, 8);
        QTest::mouseClick(window.StopButton(), Qt::LeftButton);
        WaitUntilAllStopping(8);
        gate->Open();
        WaitForEnd(window);
        QCOMPARE(States(window), QStringList(8, QStringLiteral("STOPPED")));
        QVERIFY(
            window.CountersText().startsWith(QStringLiteral("passed 0   failed 0   stopped 8")));
        const QStringList rows = LogRows(LogPath());
        QCOMPARE(rows.size(), 8);
        for (const QString& row : rows)
            QVERIFY2(row.contains(QStringLiteral(",interrupted")), qPrintable(row));
        QCOMPARE(CloseAndWait(window), ExitStatus::kInterrupted);
    }

    // Closing while units run asks; No keeps them running, Yes stops them as Stop does, and
    // the window closes once each has been logged.
    void CloseWhileRunningAsksThenStops() {
        Simulate(std::vector<std::string>(8, "chunk8"), {});
        gate = std::make_unique<WriteGate>(8 * 3);
        sim->SetBeforeWrite([this](int number) { gate->Before(number); });
        StationWindow& window = Start(0);
        WaitUntilAllRun(window, 8);
        QVERIFY(!window.close());
        QCOMPARE(prompts.questions.size(), std::size_t(1));
        QVERIFY(window.Running());
        prompts.replies.push_back(true);
        QSignalSpy closed(&window, &StationWindow::closed);
        window.close();
        WaitUntilAllStopping(8);
        gate->Open();
        QTRY_COMPARE_WITH_TIMEOUT(closed.size(), 1, kStationTimeoutMs);
        QVERIFY(!window.isVisible());
        QCOMPARE(LogRows(LogPath()).size(), 8);
        QCOMPARE(run->WaitUntilClosed(), ExitStatus::kInterrupted);
    }

    // The progress reaches the tiles while the units run: the window is served meanwhile.
    void ProgressShowsWhileUnitsRun() {
        Simulate(std::vector<std::string>(8, "block64"), {});
        gate = std::make_unique<WriteGate>(8 * 3);
        sim->SetBeforeWrite([this](int number) { gate->Before(number); });
        StationWindow& window = Start(8);
        WaitUntilAllRun(window, 8);
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(
                window.Board().Tiles().begin(), window.Board().Tiles().end(),
                [](const Tile& tile) { return tile.reportsSent > 0 && tile.reportsTotal == 257; }),
            kStationTimeoutMs);
        gate->Open();
        WaitForEnd(window);
        QCOMPARE(States(window), QStringList(8, QStringLiteral("PASSED")));
        QCOMPARE(CloseAndWait(window), ExitStatus::kOk);
    }

    // A log that cannot be opened: the window says so where the log is shown, nothing is
    // flashed, and the program ends with the file error status once the window is closed.
    void LogThatCannotBeOpenedFlashesNothing() {
        Simulate({"chunk8"}, {});
        run = std::make_unique<StationRun>(Services(), TrustPolicy{});
        const QString log = files->filePath(QStringLiteral("no-such-folder/units.csv"));
        QVERIFY(run->Prepare({ExampleFile(), log, {}, 0}).startable);
        run->Start();
        StationWindow& window = *run->Window();
        WaitForEnd(window);
        QVERIFY2(window.LogText().startsWith(log + QStringLiteral(": FAILED: ")) &&
                     window.LogText().endsWith(QStringLiteral("; nothing was flashed")),
                 qPrintable(window.LogText()));
        QVERIFY(window.Board().Tiles().empty());
        QCOMPARE(sim->State(0).writes, 0);
        // As the command-line station ends on a log it cannot open.
        QCOMPARE(CloseAndWait(window), ExitStatus::kFileError);
    }

    // A file that every unit would refuse starts no station, and says why.
    void FileEveryUnitWouldRefuseStartsNothing() {
        TrustPolicy policy;
        policy.requireSignature = true;
        run = std::make_unique<StationRun>(Services(), policy);
        const StationFileCheck& check = run->Prepare({ExampleFile(), LogPath(), {}, 0});
        QVERIFY(!check.startable);
        QCOMPARE(check.status, ExitStatus::kRefused);
        QVERIFY(!check.problem.isEmpty());
        QCOMPARE(check.checksum.size(), 4);
        const StationFileCheck& missing =
            run->Prepare({files->filePath(QStringLiteral("none.hex")), LogPath(), {}, 0});
        QVERIFY(!missing.startable);
        QCOMPARE(missing.status, ExitStatus::kFileError);
        QVERIFY2(missing.problem.contains(QStringLiteral("none.hex")), qPrintable(missing.problem));
        QVERIFY(!QFile::exists(LogPath()));
    }

    // The updater window's item: file, log, the question with the checksum and signature,
    // then the station's window while the updater's hides; back when it closes.
    void MenuItemStartsTheStation() {
        Simulate({"chunk8"}, {});
        DeviceWatcher watcher(*sim, QString());
        UpdaterWindow updater(*sim, prompts, watcher);
        updater.show();
        QVERIFY(QTest::qWaitForWindowExposed(&updater));
        prompts.answers = {ExampleFile(), LogPath()};
        prompts.replies = {true};
        updater.findChild<QAction*>(QStringLiteral("stationAction"))->trigger();
        QCOMPARE(prompts.questions.size(), std::size_t(1));
        QVERIFY2(prompts.questions[0].contains(QStringLiteral("Checksum: ")) &&
                     prompts.questions[0].contains(QStringLiteral("Signature: none")) &&
                     prompts.questions[0].contains(LogPath()),
                 qPrintable(prompts.questions[0]));
        QVERIFY(prompts.saveRequests.back().appends);
        QVERIFY(updater.Station() != nullptr);
        StationWindow& window = *updater.Station()->Window();
        QVERIFY(!updater.isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(window.Board().Recent().size(), std::size_t(1),
                                  kStationTimeoutMs);
        window.close();
        QTRY_VERIFY_WITH_TIMEOUT(updater.isVisible(), kStationTimeoutMs);
        QVERIFY(updater.Station() == nullptr);
        QCOMPARE(LogRows(LogPath()).size(), 1);
    }
};

}  // namespace fwu::qt::test

QTEST_MAIN(fwu::qt::test::StationRunTest)
#include "StationRunTest.moc"
