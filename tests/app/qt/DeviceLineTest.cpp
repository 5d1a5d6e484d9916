// The device line's wording for what is attached, its following of plugging and unplugging
// (a fake /dev and sysfs watched through the file system, simulated devices on the timer),
// and the program's command line.
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include "DeviceLine.h"
#include "FakeSysfs.h"
#include "GuiCommandLine.h"
#include "LinuxHidTransport.h"
#include "SimulatedTransport.h"

// Lets SystemErrorCode be a QTest data column, fetched with QFETCH below.
Q_DECLARE_METATYPE(fwu::SystemErrorCode)

namespace fwu::qt::test {

namespace {

// Both within the second the window promises, with room for a loaded machine.
constexpr int kFollowMs = 1000;

// Builds one enumerated interface with its vendor and product IDs, attributes and caps marked
// known, and a 65-byte output report. canOpen, openError and openErrorCode set what
// DescribeDevices is told about opening the device.
InterfaceInfo Interface(std::uint16_t vendorId, std::uint16_t productId, bool canOpen = true,
                        std::string openError = {},
                        SystemErrorCode openErrorCode = SystemErrorCode::kNone) {
    InterfaceInfo info;
    info.path = "sim";
    info.attributes = {vendorId, productId, 0x0100};
    info.attributesKnown = true;
    info.outputReportByteLength = 65;
    info.capsKnown = true;
    info.canOpen = canOpen;
    info.openError = std::move(openError);
    info.openErrorCode = openErrorCode;
    return info;
}

// Every open is refused as a node without permission is (EACCES).
class RefusingIo : public HidrawIo {
public:
    // Sets errno before failing, so the caller reads EACCES as the reason, as a real refused open
    // would give.
    int Open(const char*, int) override {
        errno = EACCES;
        return -1;
    }
    int Poll(pollfd*, nfds_t, int) override { return 0; }
    ssize_t Write(int, const void*, std::size_t) override { return -1; }
    // Access reports success, so only the open itself is refused.
    int Access(const char*, int) override { return 0; }
};

// The process's locale is `name`, from the locale folder `folder`, until the scope ends.
class LocaleScope {
public:
    // The previous locale's name is copied into a std::string before switching, because the
    // pointer setlocale returns may be overwritten by the next setlocale call.
    LocaleScope(const QString& folder, const char* name)
        : previous(std::setlocale(LC_ALL, nullptr)) {
        // LOCPATH tells the C library to look for compiled locales in the given folder, so a
        // locale built into a temporary folder can be selected.
        qputenv("LOCPATH", QFile::encodeName(folder));
        std::setlocale(LC_ALL, name);
    }
    // Puts back the locale that was in force before and drops LOCPATH.
    ~LocaleScope() {
        std::setlocale(LC_ALL, previous.c_str());
        qunsetenv("LOCPATH");
    }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    std::string previous;
};

// Wraps interfaces in an InterfaceList and leaves its other fields at their defaults.
InterfaceList List(std::vector<InterfaceInfo> interfaces) {
    InterfaceList list;
    list.interfaces = std::move(interfaces);
    return list;
}

}  // namespace

class DeviceLineTest : public QObject {
    Q_OBJECT

private slots:
    void NothingAttached() {
        // An empty list, and a list holding only an interface with an ID pair outside the
        // supported ones (1234:0001), give the same line.
        QCOMPARE(DescribeDevices({}, {}), QStringLiteral("No supported device is attached."));
        QCOMPARE(DescribeDevices(List({Interface(0x1234, 0x0001)}), {}),
                 QStringLiteral("No supported device is attached."));
        InterfaceList none;
        // A list that could not be made at all is worded differently, with the system's reason in
        // parentheses.
        none.end = ListEnd::kNoList;
        none.error = "No such file or directory";
        QCOMPARE(DescribeDevices(none, {}),
                 QStringLiteral("The system's HID devices cannot be listed (No such file or "
                                "directory)."));
    }

    void NamesTheDeviceTheTableSearchReachesFirst() {
        // The Addressed32 comes first in enumeration order, but Block64 is the table's first row.
        std::vector<InterfaceInfo> present = {Interface(0x1D79, 0x0102),
                                              Interface(0x0F0D, 0x0055)};
        // The line names the Block64 entry even though it is second in the list, so the choice
        // follows the table, not enumeration order.
        QCOMPARE(DescribeDevices(List(present), {}),
                 QStringLiteral("Block64 device 0F0D:0055, no serial number"));
        present[1].serialNumber = "A7-0042";
        QCOMPARE(DescribeDevices(List(present), {}),
                 QStringLiteral("Block64 device 0F0D:0055, serial number A7-0042"));
        // A serial number with non-ASCII bytes is shown with each of those bytes as a \x escape,
        // as the expected text spells out.
        present[1].serialNumber = "caf\xC3\xA9";
        QCOMPARE(DescribeDevices(List(present), {}),
                 QStringLiteral("Block64 device 0F0D:0055, serial number caf\\xC3\\xA9"));
    }

    void SkipsADeviceThatCannotBeOpenedWhenAnotherCan() {
        const InterfaceList present = List(
            {Interface(0x0F0D, 0x0055, false, "Permission denied",
                                SystemErrorCode::kPermission), Interface(0x1D79, 0x4000)});
        // The unopenable first entry is passed over in favour of the one that can be opened.
        QCOMPARE(DescribeDevices(present, {}),
                 QStringLiteral("Addressed32B device 1D79:4000, no serial number"));
    }

    void PermissionDeniedNamesTheUdevRule() {
        const InterfaceList present =
            List({Interface(0x1D79, 0x0101, false, "Permission denied",
                            SystemErrorCode::kPermission)});
        const QString missing = DescribeDevices(present, {});
        // With no rule path given, the line names the rule file and says where to install it. Only
        // the start and the end of that text are checked.
        QVERIFY2(missing.startsWith(QStringLiteral(
                     "Chunk8 device 1D79:0101, no serial number: attached, but it cannot be "
                     "opened (Permission denied). Install the udev rule "
                     "70-firmware-update.rules into ")),
                 qPrintable(missing));
        QVERIFY(missing.endsWith(QStringLiteral("unplug the device and plug it in again.")));
        const QString installed =
            DescribeDevices(present, "/usr/lib/udev/rules.d/70-firmware-update.rules");
        // With the installed rule's path given, the advice names that path and asks only for
        // replugging.
        QVERIFY2(installed.endsWith(QStringLiteral(
                     "The udev rule /usr/lib/udev/rules.d/70-firmware-update.rules is "
                     "installed: unplug the device and plug it in again.")),
                 qPrintable(installed));
    }

    void BusyDeviceAdvisesClosingTheOtherProgram() {
        const QString text = DescribeDevices(
            List({Interface(0x1D79, 0x0110, false, "Device or resource busy",
                            SystemErrorCode::kBusy)}),
            {});
        QVERIFY2(text.endsWith(QStringLiteral("(Device or resource busy). Close any other "
                                              "program that uses it, or unplug the device and "
                                              "plug it in again.")),
                 qPrintable(text));
    }

    // The system's words are shown as they are, in its language; only the code decides.
    void AdviceFollowsTheCodeNotTheWords_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<SystemErrorCode>("code");
        QTest::addColumn<QString>("advice");
        const QString udev = QStringLiteral("Install the udev rule 70-firmware-update.rules");
        const QString close = QStringLiteral("Close any other program that uses it, or unplug");
        // Begins with ")" so the match also proves this advice follows the system's words
        // directly, with no udev or close advice in between.
        const QString replug = QStringLiteral("). Unplug the device and plug it in again.");
        QTest::newRow("English") << QStringLiteral("Permission denied")
                                 << SystemErrorCode::kPermission << udev;
        QTest::newRow("German") << QStringLiteral("Keine Berechtigung")
                                << SystemErrorCode::kPermission << udev;
        QTest::newRow("German busy") << QStringLiteral("Das Gerät oder die Ressource ist belegt")
                                     << SystemErrorCode::kBusy << close;
        // These two rows pair words that sound like permission or busy with other codes. They
        // expect only the plain replug advice, so the words are never parsed.
        QTest::newRow("words that say permission") << QStringLiteral("Permission denied")
                                                   << SystemErrorCode::kGone << replug;
        QTest::newRow("words that say busy") << QStringLiteral("Device or resource busy")
                                             << SystemErrorCode::kOther << replug;
    }

    void AdviceFollowsTheCodeNotTheWords() {
        QFETCH(QString, words);
        QFETCH(SystemErrorCode, code);
        QFETCH(QString, advice);
        const QString text = DescribeDevices(
            List({Interface(0x1D79, 0x0101, false, words.toStdString(), code)}), {});
        // The system's words must appear unchanged inside the parentheses, whatever the language.
        QVERIFY2(text.contains(QStringLiteral("cannot be opened (") + words + QStringLiteral(")")),
                 qPrintable(text));
        QVERIFY2(text.contains(advice), qPrintable(text));
    }

    // The window under a German locale, as Qt sets it from LANG: the C library's own words
    // for EACCES are German, and the line still names the udev rule.
    void GermanSystemStillNamesTheUdevRule() {
        QTemporaryDir locales;
        QProcess localedef;
        // Builds the de_DE.UTF-8 locale into the temporary folder, so no system-wide install is
        // needed.
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                         QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!localedef.waitForFinished(60'000) || localedef.exitCode() != 0) {
            QSKIP("localedef cannot make de_DE.UTF-8 (install locales)");
        }
        const LocaleScope german(locales.path(), "de_DE.UTF-8");
        // A locale switch is not enough: without German message catalogues, strerror stays English
        // and the test would prove nothing.
        if (std::string(std::strerror(EACCES)) == "Permission denied") {
            QSKIP("the C library has no German words (install libc-l10n)");
        }
        testing::FakeSysfs tree;
        tree.AddHidraw(0, 0x1D79, 0x0101);
        RefusingIo refusing;
        // Uses the fake /dev and sysfs with RefusingIo, so opening hidraw0 fails with EACCES and
        // the error text comes from the C library under the German locale.
        LinuxHidTransport transport(tree.Sys(), tree.Dev(), {}, refusing);
        const QString text = DescribeDevices(transport.ListInterfaces(), {});
        // The German words for EACCES are shown, and the udev advice still follows, because the
        // code decides it.
        QVERIFY2(text.contains(QStringLiteral("(Keine Berechtigung)")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Install the udev rule 70-firmware-update.rules")),
                 qPrintable(text));
    }

    void FollowsPluggingThroughTheDevFolder() {
        testing::FakeSysfs tree;
        LinuxHidTransport transport(tree.Sys(), tree.Dev());
        // Given the fake /dev folder, the watcher follows file system changes there.
        DeviceWatcher watcher(transport, QString::fromStdString(tree.Dev().string()));
        QCOMPARE(watcher.Text(), QStringLiteral("No supported device is attached."));

        tree.AddHidraw(3, 0x1D79, 0x0101);
        // QTRY_ re-checks until the text matches or kFollowMs passes, so the update need not be
        // instant.
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Text(),
                                  QStringLiteral("Chunk8 device 1D79:0101, no serial number"),
                                  kFollowMs);

        // The node stays present but can no longer be opened, and the line must switch to the
        // cannot-be-opened wording.
        tree.MakeNodeUnopenable(3);
        QTRY_VERIFY_WITH_TIMEOUT(watcher.Text().contains(QStringLiteral("cannot be opened")),
                                 kFollowMs);

        // The device only counts as unplugged once both the /dev node and its sysfs class entry
        // are gone.
        std::filesystem::remove_all(tree.Node(3));
        std::filesystem::remove_all(tree.Sys() / "class" / "hidraw" / "hidraw3");
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Text(),
                                  QStringLiteral("No supported device is attached."), kFollowMs);
    }

    void FollowsSimulatedDevicesOnItsTimer() {
        SimulatedTransport sim;
        // With an empty folder there is nothing to watch, so changes are found only by the timer.
        DeviceWatcher watcher(sim, QString());
        QSignalSpy changes(&watcher, &DeviceWatcher::textChanged);
        sim.AddDevice(DeviceKind::kAddressed32);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.Text(),
                                  QStringLiteral("Addressed32 device 1D79:0102, no serial number"),
                                  kFollowMs);
        // Exactly one textChanged for one change, so the line is not announced again on every poll
        // that finds it the same.
        QCOMPARE(changes.count(), 1);
    }

    void PausedItStaysAsItIs() {
        SimulatedTransport sim;
        DeviceWatcher watcher(sim, QString());
        watcher.SetPaused(true);
        sim.AddDevice(DeviceKind::kBlock64);
        // Two poll periods give the timer at least one chance to run while paused.
        QTest::qWait(DeviceWatcher::kPollMs * 2);
        QCOMPARE(watcher.Text(), QStringLiteral("No supported device is attached."));
        watcher.SetPaused(false);
        // Compared without waiting: unpausing updates the text at once, not on the next tick.
        QCOMPARE(watcher.Text(), QStringLiteral("Block64 device 0F0D:0055, no serial number"));
    }

    void CommandLineTakesSimulatedKindsAndAFile() {
        // Both "--simulate KIND" and "--simulate=KIND" are accepted, and a bare word is taken as
        // the file.
        const GuiCommandLine parsed = ParseGuiCommandLine(
            {QStringLiteral("firmware-update-gui"), QStringLiteral("--simulate"),
             QStringLiteral("chunk8"), QStringLiteral("--simulate=Block64"),
             QStringLiteral("fw.hex")});
        QVERIFY(parsed.options.has_value());
        // Kinds are kept as typed, with their case, in the order given.
        QCOMPARE(parsed.options->simulation.devices,
                 (std::vector<std::string>{"chunk8", "Block64"}));
        QCOMPARE(parsed.options->file, std::optional<QString>(QStringLiteral("fw.hex")));

        // With no arguments, parsing succeeds with no simulation and no file.
        const GuiCommandLine plain = ParseGuiCommandLine({QStringLiteral("firmware-update-gui")});
        QVERIFY(plain.options.has_value());
        QVERIFY(!plain.options->simulation.Active());
        QVERIFY(!plain.options->file);
    }

    void CommandLineRefusesWhatItCannotUse() {
        const GuiCommandLine unknown = ParseGuiCommandLine(
            {QStringLiteral("firmware-update-gui"), QStringLiteral("--simulate"),
             QStringLiteral("toaster")});
        QVERIFY(!unknown.options);
        // Refusals return no options and exit code 2, with the reason in output after the
        // program's name.
        QCOMPARE(unknown.exitCode, 2);
        QVERIFY2(unknown.output.startsWith(
                     QStringLiteral("firmware-update-gui: unknown device kind 'toaster'")),
                 qPrintable(unknown.output));
        const GuiCommandLine fault = ParseGuiCommandLine(
            {QStringLiteral("firmware-update-gui"), QStringLiteral("--simulate"),
             QStringLiteral("chunk8"), QStringLiteral("--simulate-fault"),
             QStringLiteral("1:write=5")});
        QCOMPARE(fault.exitCode, 2);
        // The refused fault is quoted as given in the message.
        QVERIFY2(fault.output.contains(QStringLiteral("1:write=5")), qPrintable(fault.output));
        const GuiCommandLine two = ParseGuiCommandLine(
            {QStringLiteral("firmware-update-gui"), QStringLiteral("a.hex"), QStringLiteral("b.hex")});
        // A second file is refused, as is an unknown option below.
        QCOMPARE(two.exitCode, 2);
        const GuiCommandLine bad = ParseGuiCommandLine(
            {QStringLiteral("firmware-update-gui"), QStringLiteral("--frobnicate")});
        QCOMPARE(bad.exitCode, 2);
        const GuiCommandLine help = ParseGuiCommandLine(
            {QStringLiteral("firmware-update-gui"), QStringLiteral("--help")});
        // --help also returns no options, but with exit code 0 and usage text naming --simulate.
        QVERIFY(!help.options);
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.output.contains(QStringLiteral("--simulate <KIND>")));
    }

    void CommandLineTakesTheStation() {
        // Mixes separate values with the --port=1-2 form. The --record value is stored as
        // conninfo.
        const GuiCommandLine parsed = ParseGuiCommandLine(
            {QStringLiteral("firmware-update-gui"), QStringLiteral("--station"),
             QStringLiteral("fw.hex"), QStringLiteral("--log"), QStringLiteral("u.csv"),
             QStringLiteral("--serial"), QStringLiteral("A1"), QStringLiteral("--port=1-2"),
             QStringLiteral("--count"), QStringLiteral("5"), QStringLiteral("--record"),
             QStringLiteral("service=line1"), QStringLiteral("--station-name"),
             QStringLiteral("bench 3")});
        QVERIFY(parsed.options && parsed.options->station);
        const StationOptions& station = *parsed.options->station;
        QCOMPARE(station.file, QStringLiteral("fw.hex"));
        QCOMPARE(station.logPath, QStringLiteral("u.csv"));
        QCOMPARE(station.serial, QStringLiteral("A1"));
        QCOMPARE(station.port, QStringLiteral("1-2"));
        QCOMPARE(station.count, 5);
        QCOMPARE(station.conninfo, QStringLiteral("service=line1"));
        QCOMPARE(station.stationName, QStringLiteral("bench 3"));
        // The station's file goes into station.file, and the general file stays empty.
        QVERIFY(!parsed.options->file);
    }

    void CommandLineRefusesStationOptionsItCannotUse_data() {
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("why");
        // Each row gives the words after the program's name and the reason the message must begin
        // with.
        QTest::newRow("log alone") << QStringList{"--log", "u.csv"} << "--log needs --station";
        QTest::newRow("count alone") << QStringList{"--count", "2"} << "--count needs --station";
        QTest::newRow("count 0") << QStringList{"--station", "fw.hex", "--count", "0"}
                                 << "--count wants a whole number of units, 1 or more: 0";
        QTest::newRow("count word") << QStringList{"--station", "fw.hex", "--count", "many"}
                                    << "--count wants a whole number of units, 1 or more: many";
        QTest::newRow("record alone") << QStringList{"--record", "service=line1"}
                                      << "--record needs --station";
        QTest::newRow("name alone") << QStringList{"--station-name", "bench"}
                                    << "--station-name needs --station";
        // --record needs --log as well as --station.
        QTest::newRow("record without log")
            << QStringList{"--station", "fw.hex", "--record", "service=line1"}
            << "--record requires --log";
        // A word after --station's file counts as a second file and is refused.
        QTest::newRow("second file") << QStringList{"--station", "fw.hex", "other.hex"}
                                     << "--station takes its FILE as its value";
    }
    void CommandLineRefusesStationOptionsItCannotUse() {
        QFETCH(QStringList, words);
        QFETCH(QString, why);
        // The program name is put in front, because ParseGuiCommandLine expects it as the first
        // word.
        words.prepend(QStringLiteral("firmware-update-gui"));
        const GuiCommandLine parsed = ParseGuiCommandLine(words);
        QVERIFY(!parsed.options);
        QCOMPARE(parsed.exitCode, 2);
        QVERIFY2(parsed.output.startsWith(QStringLiteral("firmware-update-gui: ") + why),
                 qPrintable(parsed.output));
    }
};

}  // namespace fwu::qt::test

int main(int argc, char** argv) {
    // Declared before the application, so the folder outlives it and is removed after it.
    QTemporaryDir runtime;
    // Points Qt at a runtime folder of its own, set before QApplication reads the environment.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    fwu::qt::test::DeviceLineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "DeviceLineTest.moc"
