// The station window with a record, against a real PostgreSQL server that
// station-record-window.sh starts, stops and starts again: the record line says "database
// unreachable: N waiting" while the server is down and every unit is still flashed and
// logged, then "sent" once it is back. And the refusals --station shares with flash --watch.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "FakePrompts.h"
#include "SimulationArguments.h"
#include "StationRun.h"

namespace fwu::qt::test {

namespace {

constexpr int kTimeoutMs = 120000;

QString ExampleFile() { return QStringLiteral(FWU_EXAMPLE_FIRMWARE); }

int LogRowCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    return static_cast<int>(file.readAll().count('\n')) - 1;
}

}  // namespace

class StationRecordWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<SimulatedTransport> sim;
    FakePrompts prompts;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<StationRun> run;

    StationServices Services() {
        return {*sim, prompts, [] { return std::make_unique<PollingDeviceChanges>(); }, {}};
    }
    QString LogPath() const { return files->filePath(QStringLiteral("units.csv")); }

private slots:
    void init() {
        sim = std::make_unique<SimulatedTransport>();
        prompts = FakePrompts();
        files = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        run.reset();
        sim.reset();
        files.reset();
    }

    void RefusedAsTheCommandLineStationRefuses_data() {
        QTest::addColumn<QString>("conninfo");
        QTest::addColumn<QByteArray>("log");  // the log's text before the start; empty: none
        QTest::addColumn<QString>("why");
        QTest::newRow("password") << "host=db user=station password=hunter2" << QByteArray()
                                  << "~/.pgpass";
        QTest::newRow("password in a URI") << "postgresql://station:hunter2@db/line1"
                                           << QByteArray() << "~/.pgpass";
        QTest::newRow("older log")
            << "host=db user=station"
            << QByteArray("time,file,checksum,path,port,serial,kind,result,reports_sent,"
                          "reports_total,duration_ms,reason,reason_code\n"
                          "2026-01-31T12:00:00Z,fw.hex,C000,sim0,1-1,SN-1,Block64,ok,257,257,"
                          "900,,\n")
            << "record push --log ";
    }
    // Nothing starts, the exit status is a usage error's, and no password is repeated.
    void RefusedAsTheCommandLineStationRefuses() {
        QFETCH(QString, conninfo);
        QFETCH(QByteArray, log);
        QFETCH(QString, why);
        if (!log.isEmpty()) {
            QFile file(LogPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(log);
        }
        run = std::make_unique<StationRun>(Services(), TrustPolicy{});
        const StationFileCheck& check =
            run->Prepare({ExampleFile(), LogPath(), {}, 0, conninfo});
        QVERIFY(!check.startable);
        QCOMPARE(check.status, ExitStatus::kUsage);
        QVERIFY2(check.problem.contains(why), qPrintable(check.problem));
        QVERIFY2(!check.problem.contains(QStringLiteral("hunter2")), qPrintable(check.problem));
        if (!log.isEmpty()) QCOMPARE(LogRowCount(LogPath()), 1);  // left as it was
    }

    // The server is down at the start: four units are flashed and logged all the same, the
    // line says they wait and why; once the server is up they are sent and the line says so.
    void RecordLineFollowsTheServer() {
        const QString conninfo = qEnvironmentVariable("FWU_TEST_RECORD");
        const QString serverUp = qEnvironmentVariable("FWU_TEST_SERVER_UP");
        const QString log = qEnvironmentVariable("FWU_TEST_LOG");
        if (conninfo.isEmpty() || serverUp.isEmpty() || log.isEmpty()) {
            QSKIP("needs the server of station-record-window.sh");
        }
        AddSimulatedDevices(*sim, {std::vector<std::string>(4, "block64"), {}});
        run = std::make_unique<StationRun>(Services(), TrustPolicy{});
        const StationFileCheck& check = run->Prepare(
            {ExampleFile(), log, {}, 0, conninfo, QStringLiteral("window-station")});
        QVERIFY2(check.startable, qPrintable(check.problem));
        run->Start();
        StationWindow& window = *run->Window();
        QTRY_COMPARE_WITH_TIMEOUT(window.RecordText(),
                                  QStringLiteral("database unreachable: 4 waiting"), kTimeoutMs);
        QCOMPARE(LogRowCount(log), 4);
        QVERIFY2(window.RecordDetail().startsWith(QStringLiteral("the database: ")),
                 qPrintable(window.RecordDetail()));

        QCOMPARE(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), serverUp}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(window.RecordText(), QStringLiteral("sent"), kTimeoutMs);
        QVERIFY(window.RecordDetail().isEmpty());

        window.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!window.Running(), kTimeoutMs);
        QCOMPARE(window.RecordText(), QStringLiteral("sent"));
        QVERIFY2(!window.EndText().contains(QStringLiteral("wait")), qPrintable(window.EndText()));
        QTimer::singleShot(0, &window, [&window] { window.close(); });
        QCOMPARE(run->WaitUntilClosed(), ExitStatus::kOk);
    }
};

}  // namespace fwu::qt::test

QTEST_MAIN(fwu::qt::test::StationRecordWindowTest)
#include "StationRecordWindowTest.moc"
