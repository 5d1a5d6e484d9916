// The updater window on the offscreen platform, against simulated devices: downloads of
// every kind, the outcome messages, the controls locked and restored, the file commands and
// their failures, Enter, closing during a download, the menus, the About box and drops.
#include <chrono>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "DeviceLine.h"
#include "FakePrompts.h"
#include "MinisignTool.h"
#include "ReportFraming.h"
#include "SimulatedTransport.h"
#include "Texts.h"
#include "UpdaterWindow.h"

// QTest::addColumn<DeviceKind> and QFETCH store data-row values through Qt's meta-type system, so
// DeviceKind has to be declared to it.
Q_DECLARE_METATYPE(fwu::DeviceKind)

namespace fwu::qt::test {

namespace {

// Limit for the QTRY waits on a whole download; QTRY keeps the event loop running while it polls,
// so the window's timers and the download's completion are processed during the wait.
constexpr int kDownloadTimeoutMs = 20000;

// Every byte differs from its neighbours and from the byte 256 further on.
Image PatternImage() {
    Image image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Neighbours differ by 7, or by 8 where i crosses a multiple of 256, and neither is a
        // multiple of 256; bytes 256 apart differ by 7*256+1, which is 1 modulo 256. For example
        // image[0]=0, image[1]=7, image[255]=249, image[256]=1, so an image shifted by one byte or
        // by 256 bytes does not compare equal.
        image[i] = static_cast<std::uint8_t>((i * 7 + i / 256) & 0xFF);
    }
    return image;
}

// Text before the first newline, or the whole text when there is none; the outcome messages put
// their headline there.
QString FirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// Enabled state of every control and menu item, in a fixed order.
QList<bool> ControlStates(UpdaterWindow& window) {
    // Direct children of the central widget come first, then each menu's items; two lists are only
    // comparable while the window keeps the same widgets between the calls.
    QList<bool> states;
    for (QWidget* child :
         window.centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        states.append(child->isEnabled());
    }
    for (QAction* menu : window.menuBar()->actions()) {
        for (QAction* item : menu->menu()->actions()) states.append(item->isEnabled());
    }
    return states;
}

// An empty list also counts as all disabled; a single enabled control or menu item makes this
// false.
bool AllDisabled(UpdaterWindow& window) { return !ControlStates(window).contains(true); }

}  // namespace

class UpdaterWindowTest : public QObject {
    Q_OBJECT

private:
    // Rebuilt in init for each test; tests add their devices before calling Start, so the watcher
    // and window see them from the beginning.
    std::unique_ptr<SimulatedTransport> sim;
    FakePrompts prompts;
    std::unique_ptr<DeviceWatcher> watcher;
    std::unique_ptr<UpdaterWindow> window;
    // Holds every file a test writes and the minisign keys; it is removed in cleanup.
    std::unique_ptr<QTemporaryDir> files;

    void Start() {
        // The watcher is built first because the window is constructed from it.
        watcher = std::make_unique<DeviceWatcher>(*sim, QString());
        window = std::make_unique<UpdaterWindow>(*sim, prompts, *watcher);
        window->show();
        // Later clicks and key events are only delivered reliably once the window is exposed on
        // the offscreen platform.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    template <typename T>
    T* Find(const char* name) {
        T* found = window->findChild<T*>(QLatin1String(name));
        // qFatal aborts the whole run: a missing name means the window and these tests disagree,
        // and a null pointer would only crash a later check.
        if (found == nullptr) qFatal("no child named %s", name);
        return found;
    }
    QLineEdit* FileName() { return Find<QLineEdit>("fileName"); }
    QLabel* Checksum() { return Find<QLabel>("checksum"); }
    QProgressBar* Bar() { return Find<QProgressBar>("progress"); }
    QPushButton* DownloadButton() { return Find<QPushButton>("download"); }

    QString WriteFile(const QString& name, const QByteArray& contents) {
        const QString path = files->filePath(name);
        QFile file(path);
        // Stops the run on an open failure or a short write, so no test goes on with a file other
        // than the one it asked for.
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size()) {
            qFatal("cannot write %s", qPrintable(path));
        }
        return path;
    }
    QString PatternFile() {
        const Image image = PatternImage();
        // The name is fixed, so a second call in the same test rewrites the same file with the
        // same bytes.
        return WriteFile(QStringLiteral("pattern.bin"),
                         QByteArray(reinterpret_cast<const char*>(image.data()),
                                    static_cast<qsizetype>(image.size())));
    }
    QString EndOfFileOnlyHex() {
        // Only the end-of-file record, with a CRLF ending; after opening it the checksum label is
        // expected to read C000.
        return WriteFile(QStringLiteral("empty.hex"), ":00000001FF\r\n");
    }
    void OpenRaw(const QString& path) {
        // The fake prompts hand out queued answers in turn, so the path has to be queued before
        // the command asks for a file.
        prompts.answers.push_back(path);
        window->OpenRawFile();
        // The field shows the path only after a successful open, so this also checks that the open
        // worked.
        QCOMPARE(FileName()->text(), path);
    }
    // Download, then wait until the outcome has been told.
    void DownloadAndWait() {
        // Exactly one new message must follow each download, whatever its outcome, so the count is
        // taken before the click.
        const std::size_t before = prompts.messages.size();
        // A real click, so the button's connection to the download is exercised as well.
        QTest::mouseClick(DownloadButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDownloading(), kDownloadTimeoutMs);
        QCOMPARE(prompts.messages.size(), before + 1);
    }
    // A maker's key pair, trusted by the window from now on.
    std::unique_ptr<fwu::test::MinisignKeys> TrustedMaker() {
        auto maker =
            std::make_unique<fwu::test::MinisignKeys>(files->path().toStdString(), "maker");
        TrustPolicy policy;
        // An empty result from AddTrustedKeyFile means the key was taken; anything else aborts the
        // run.
        if (!AddTrustedKeyFile(policy, maker->PublicKey()).empty()) qFatal("the key is not taken");
        // Only a window given this policy checks signatures; tests that skip TrustedMaker download
        // unsigned files and succeed.
        window->SetTrustPolicy(policy);
        // Handed back so the test can sign files with the same key later.
        return maker;
    }
    QString LastMessage() const {
        // An empty string when nothing was shown, so comparisons fail instead of reading an
        // element that does not exist.
        return prompts.messages.empty() ? QString() : prompts.messages.back().text;
    }

private slots:
    void init() {
        sim = std::make_unique<SimulatedTransport>();
        prompts = FakePrompts();
        files = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        // Torn down in reverse of construction: the window goes before the watcher and the
        // simulated transport it was built from.
        window.reset();
        watcher.reset();
        files.reset();
        sim.reset();
    }

    // With a trusted key: the Signature: line under the checksum, and the refusals in the
    // outcome box with nothing written.
    void SignatureLineAndRefusals() {
        if (!fwu::test::MinisignAvailable()) QSKIP("minisign is not installed");
        const int device = sim->AddDevice(DeviceKind::kBlock64);
        Start();
        const auto maker = TrustedMaker();
        const QString file = PatternFile();
        OpenRaw(file);
        QLabel* line = Find<QLabel>("signature");
        // With no signature yet, the line says none and names the file the window looked for, the
        // image path with .minisig appended.
        QCOMPARE(line->text(), QStringLiteral("none (%1.minisig)").arg(file));
        DownloadAndWait();
        QVERIFY2(LastMessage().startsWith(QStringLiteral("Download error!\n\n%1 has no signature").arg(file)),
                 qPrintable(LastMessage()));
        QCOMPARE(prompts.messages.back().kind, MessageKind::kWarning);
        // No write at all reached the device: the refusal comes before anything is sent.
        QCOMPARE(sim->State(device).writes, 0);

        // The text "for:Chunk8 version:1.4.2" is read back into the signature line below as the
        // version and the kind the file is for.
        maker->Sign(file.toStdString(), "for:Chunk8 version:1.4.2");
        // Opened again: the signature line is worked out when the file is opened.
        OpenRaw(file);
        QVERIFY2(line->text().startsWith(QStringLiteral("good, key ")), qPrintable(line->text()));
        QVERIFY(line->text().endsWith(QStringLiteral(", version 1.4.2, for Chunk8")));
        DownloadAndWait();
        // The signature is good, but it is for another kind of device, so the download is still
        // refused.
        QVERIFY2(LastMessage().contains(QStringLiteral("is signed for Chunk8, not for Block64 device 0F0D:0055")),
                 qPrintable(LastMessage()));
        QCOMPARE(sim->State(device).writes, 0);
        // After a refusal the controls are usable again.
        QVERIFY(!AllDisabled(*window));
    }

    // The line says which unit Download would use, and Download uses that one: here the
    // first of two alike cannot tell its capabilities.
    void TheLineNamesTheUnitThatDownloadFlashes() {
        SimulatedInterface first = SimulatedDeviceOf(DeviceKind::kBlock64);
        first.serialNumber = "UNIT-A";
        // This unit cannot report its capabilities, so the window passes over it and takes UNIT-B.
        first.capsReadable = false;
        const int unitA = sim->Add(first);
        SimulatedInterface second = SimulatedDeviceOf(DeviceKind::kBlock64);
        second.serialNumber = "UNIT-B";
        const int unitB = sim->Add(second);
        Start();
        OpenRaw(PatternFile());
        // Taken before the download, so the comparison at the end shows the line named the flashed
        // unit beforehand.
        const QString line = Find<QLabel>("deviceLine")->text();
        DownloadAndWait();
        QCOMPARE(LastMessage(), QStringLiteral("Download successful!"));
        QCOMPARE(sim->State(unitA).writes, 0);
        QVERIFY(sim->State(unitB).model->ReceivedImage() == PatternImage());
        QCOMPARE(line, QStringLiteral("Block64 device 0F0D:0055, serial number UNIT-B"));
    }

    // A file signed for the Chunk8: the line names it, and Download flashes it rather than
    // refusing the Block64 that comes first in the table.
    void TheLineAndDownloadTakeTheUnitTheFileIsFor() {
        if (!fwu::test::MinisignAvailable()) QSKIP("minisign is not installed");
        const int block64 = sim->AddDevice(DeviceKind::kBlock64);
        const int chunk8 = sim->AddDevice(DeviceKind::kChunk8);
        Start();
        const auto maker = TrustedMaker();
        const QString file = PatternFile();
        // Signed before the file is opened, so the window finds the signature at open time.
        maker->Sign(file.toStdString(), "for:Chunk8");
        QLabel* line = Find<QLabel>("deviceLine");
        // With no file open, the line names the first unit in the table.
        QCOMPARE(line->text(), QStringLiteral("Block64 device 0F0D:0055, no serial number"));
        OpenRaw(file);
        // Opening the file signed for Chunk8 moves the line to that unit.
        QCOMPARE(line->text(), QStringLiteral("Chunk8 device 1D79:0101, no serial number"));
        DownloadAndWait();
        QCOMPARE(LastMessage(), QStringLiteral("Download successful!"));
        QCOMPARE(sim->State(block64).writes, 0);
        QVERIFY(sim->State(chunk8).model->ReceivedImage() == PatternImage());
    }

    void StartsIdleWithEmptyFields() {
        Start();
        QCOMPARE(window->windowTitle(), QStringLiteral("Firmware Update"));
        QVERIFY(!window->windowIcon().isNull());
        QVERIFY(FileName()->text().isEmpty());
        QVERIFY(Checksum()->text().isEmpty());
        QCOMPARE(Bar()->minimum(), 0);
        // The bar runs from 0 to 10000; a finished download, good or failed, leaves it at 10000.
        QCOMPARE(Bar()->maximum(), 10000);
        QCOMPARE(Bar()->value(), 0);
        // Being the default button is what lets Enter in the file field start a download.
        QVERIFY(DownloadButton()->isDefault());
        QCOMPARE(Find<QPushButton>("openFile")->text(), QStringLiteral("OpenFile"));
        QCOMPARE(Find<QLabel>("deviceLine")->text(), QStringLiteral("No supported device is attached."));
        QVERIFY(!AllDisabled(*window));
        // Together with the check above: at least one control exists and none is disabled.
        QVERIFY(!ControlStates(*window).contains(false));
    }

    void MenusOfferTheCommandsWithTheirShortcuts() {
        Start();
        // QKeySequence::Open is the platform's standard open shortcut, so the exact keys vary by
        // platform.
        QCOMPARE(Find<QAction>("openHexAction")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(Find<QAction>("openRawAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
        QCOMPARE(Find<QAction>("saveRawAction")->shortcut(), QKeySequence(QKeySequence::SaveAs));
        QCOMPARE(Find<QAction>("quitAction")->shortcut(), QKeySequence(QKeySequence::Quit));
        QCOMPARE(Find<QAction>("aboutAction")->text(), QStringLiteral("&About Firmware Update\u2026"));
        const QList<QAction*> menus = window->menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Help"));
    }

    void DeviceLineNamesTheSimulatedDevice() {
        // The keyboard comes first in the table but is not supported, so the line skips it.
        sim->AddKeyboard();
        sim->AddDevice(DeviceKind::kChunk8);
        Start();
        QCOMPARE(Find<QLabel>("deviceLine")->text(),
                 QStringLiteral("Chunk8 device 1D79:0101, no serial number"));
    }

    void OpeningAHexFileShowsItsPathAndChecksum() {
        const QString path = EndOfFileOnlyHex();
        Start();
        prompts.answers.push_back(path);
        // Through the button rather than OpenHexFile, so the button's wiring is covered.
        QTest::mouseClick(Find<QPushButton>("openFile"), Qt::LeftButton);
        QCOMPARE(prompts.openRequests.size(), std::size_t{1});
        // The chooser is asked for HEX files with hex as the default suffix.
        QCOMPARE(prompts.openRequests[0].filter, kHexFilter);
        QCOMPARE(prompts.openRequests[0].defaultSuffix, QStringLiteral("hex"));
        QCOMPARE(FileName()->text(), path);
        QCOMPARE(Checksum()->text(), QStringLiteral("C000"));
        // A successful open shows no message.
        QVERIFY(prompts.messages.empty());
    }

    void CancellingTheChooserChangesNothing() {
        Start();
        // No answer is queued, so every chooser call comes back empty and each command must leave
        // the fields alone without a message.
        window->OpenHexFile();
        window->OpenRawFile();
        window->SaveRawFile();
        QVERIFY(FileName()->text().isEmpty());
        QVERIFY(prompts.messages.empty());
    }

    void FailedOpenNamesTheFileAndLeavesTheFieldsAlone() {
        const QString good = PatternFile();
        const QString missing = files->filePath(QStringLiteral("vanished.hex"));
        Start();
        OpenRaw(good);
        const QString checksum = Checksum()->text();
        prompts.answers.push_back(missing);
        window->OpenHexFile();
        QCOMPARE(prompts.messages.size(), std::size_t{1});
        const ShownMessage& shown = prompts.messages[0];
        QCOMPARE(shown.kind, MessageKind::kError);
        // The message is built from kOpenFailed, the file's name and the system's reason, and ends
        // with kImageUnchanged.
        QVERIFY2(shown.text.startsWith(kOpenFailed), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(QStringLiteral("vanished.hex")), qPrintable(shown.text));
        QVERIFY2(shown.text.contains(QStringLiteral("No such file or directory")), qPrintable(shown.text));
        QVERIFY(shown.text.endsWith(kImageUnchanged));
        QCOMPARE(FileName()->text(), good);
        QCOMPARE(Checksum()->text(), checksum);
        // The image loaded earlier is still the one in memory.
        QVERIFY(window->Downloader().GetImage() == PatternImage());
    }

    void FailedOpenAtStartLeavesTheFieldsEmpty() {
        Start();
        QVERIFY(!window->OpenFile(files->filePath(QStringLiteral("nowhere.bin"))));
        QCOMPARE(prompts.messages.size(), std::size_t{1});
        // A .bin path is opened raw, so the raw failure text is used.
        QVERIFY(prompts.messages[0].text.startsWith(kOpenRawFailed));
        QVERIFY(FileName()->text().isEmpty());
        QVERIFY(Checksum()->text().isEmpty());
        QVERIFY(!window->Downloader().IsFileLoaded());
    }

    void OpenFileReadsBinAsRawAndAnythingElseAsHex() {
        const QString raw = PatternFile();
        // An upper-case suffix is still read as HEX: one data byte, 0x42 at address 0, then the
        // end-of-file record.
        const QString hex = WriteFile(QStringLiteral("firmware.HEX"), ":0100000042BD\n:00000001FF\n");
        Start();
        QVERIFY(window->OpenFile(raw));
        QVERIFY(window->Downloader().GetImage() == PatternImage());
        QVERIFY(window->OpenFile(hex));
        QCOMPARE(window->Downloader().GetImage()[0], 0x42);
        // A byte the file does not set is expected to read 0xFF.
        QCOMPARE(window->Downloader().GetImage()[1], 0xFF);
        QCOMPARE(FileName()->text(), hex);
    }

    void SavingWritesTheImageAndShowsItsName() {
        const QString target = files->filePath(QStringLiteral("saved.bin"));
        Start();
        OpenRaw(PatternFile());
        const QString checksum = Checksum()->text();
        prompts.answers.push_back(target);
        window->SaveRawFile();
        QVERIFY(prompts.messages.empty());
        QCOMPARE(prompts.saveRequests.size(), std::size_t{1});
        QCOMPARE(prompts.saveRequests[0].filter, kBinFilter);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        const Image image = PatternImage();
        QCOMPARE(bytes, QByteArray(reinterpret_cast<const char*>(image.data()),
                                   static_cast<qsizetype>(image.size())));
        // After saving, the saved file becomes the current file while the checksum stays the same.
        QCOMPARE(FileName()->text(), target);
        QCOMPARE(Checksum()->text(), checksum);
    }

    void FailedSaveNamesTheFileAndKeepsTheFields() {
        // The folder does not exist, so the write must fail.
        const QString target = files->filePath(QStringLiteral("no/such/folder/saved.bin"));
        Start();
        const QString source = PatternFile();
        OpenRaw(source);
        prompts.answers.push_back(target);
        window->SaveRawFile();
        QCOMPARE(prompts.messages.size(), std::size_t{1});
        QVERIFY(prompts.messages[0].text.startsWith(kSaveFailed));
        QVERIFY(prompts.messages[0].text.contains(QStringLiteral("saved.bin")));
        // A failed save leaves the current file name as it was.
        QCOMPARE(FileName()->text(), source);
    }

    void DownloadWithNothingLoadedSaysSoAndChangesNoControl() {
        Start();
        const QList<bool> before = ControlStates(*window);
        DownloadAndWait();
        QCOMPARE(LastMessage(), QStringLiteral("You must open a file!"));
        // Nothing is locked or changed, since no download started.
        QCOMPARE(ControlStates(*window), before);
        QCOMPARE(Bar()->value(), 0);
    }

    void DownloadWithoutASupportedDeviceSaysCantOpen() {
        // Only a keyboard and a mouse: nothing the window can flash.
        sim->AddKeyboard();
        sim->AddMouse();
        const QString path = EndOfFileOnlyHex();
        Start();
        QVERIFY(window->OpenFile(path));
        const QList<bool> before = ControlStates(*window);
        DownloadAndWait();
        QCOMPARE(FirstLine(LastMessage()), QStringLiteral("Can't open device!"));
        QVERIFY2(LastMessage().endsWith(QStringLiteral("Connect the device and click Download "
                                                       "again.")),
                 qPrintable(LastMessage()));
        QCOMPARE(prompts.messages.back().kind, MessageKind::kWarning);
        QCOMPARE(ControlStates(*window), before);
        QCOMPARE(Bar()->value(), 0);  // nothing was sent: the bar is untouched
    }

    void LockedDeviceSaysWhatUnlocksIt() {
        SimulatedInterface locked = SimulatedDeviceOf(DeviceKind::kAddressed32);
        // The open failure's text is expected to appear in the message, in parentheses.
        locked.canOpen = false;
        locked.openError = "Permission denied";
        sim->Add(locked);
        Start();
        OpenRaw(PatternFile());
        DownloadAndWait();
        const QString text = LastMessage();
        QCOMPARE(FirstLine(text), QStringLiteral("Can't open device!"));
        QVERIFY2(text.contains(QStringLiteral("Addressed32 device 1D79:0102, no serial number: "
                                              "attached, but it cannot be opened (Permission "
                                              "denied).")),
                 qPrintable(text));
        // The message also points to the fix for a device that cannot be opened.
        QVERIFY2(text.contains(QStringLiteral("udev rule")), qPrintable(text));
    }

    void DownloadSendsTheImage_data() {
        QTest::addColumn<DeviceKind>("kind");
        // One row per device kind; ReportCount(kind) gives each kind's expected number of writes.
        QTest::newRow("Block64") << DeviceKind::kBlock64;
        QTest::newRow("Chunk8") << DeviceKind::kChunk8;
        QTest::newRow("Addressed32") << DeviceKind::kAddressed32;
        QTest::newRow("Addressed32B") << DeviceKind::kAddressed32B;
    }
    void DownloadSendsTheImage() {
        QFETCH(DeviceKind, kind);
        const int device = sim->AddDevice(kind);
        Start();
        OpenRaw(PatternFile());
        // A control the user could not use before must stay unusable afterwards.
        FileName()->setEnabled(false);
        const QList<bool> before = ControlStates(*window);

        DownloadAndWait();
        QCOMPARE(LastMessage(), QStringLiteral("Download successful!"));
        QCOMPARE(prompts.messages.back().kind, MessageKind::kInformation);
        QCOMPARE(Bar()->value(), 10000);
        // Compared with the states before, not with all enabled: the window restores what it
        // found.
        QCOMPARE(ControlStates(*window), before);
        QCOMPARE(window->statusBar()->currentMessage(), QStringLiteral("Download successful!"));
        const SimulatedDeviceState state = sim->State(device);
        // The device is closed again once the download is over.
        QVERIFY(!state.open);
        QVERIFY(state.model.has_value());
        // On failure the model's own error text becomes the test's message.
        QVERIFY2(state.model->Complete(), state.model->Error().c_str());
        QVERIFY(state.model->ReceivedImage() == PatternImage());
        // Exactly the expected number of reports, no extra or repeated writes.
        QCOMPARE(state.writes, ReportCount(kind));
    }

    // A HEX file cut short loads, but the window refuses to flash it and says why.
    void FileWithoutItsEndRecordIsNotFlashed() {
        const int device = sim->AddDevice(DeviceKind::kBlock64);
        // One data record and no end-of-file record.
        const QString path = WriteFile(QStringLiteral("cut.hex"), ":0400100001020304E2\r\n");
        Start();
        QVERIFY(window->OpenFile(path));
        DownloadAndWait();
        const QString text = LastMessage();
        QCOMPARE(FirstLine(text), QStringLiteral("Download error!"));
        QVERIFY2(text.contains(QStringLiteral("cut.hex ends at line 1 (\":0400100001020304E2\") "
                                              "without an end-of-file record: it may be cut "
                                              "short; nothing was flashed")),
                 qPrintable(text));
        QCOMPARE(sim->State(device).writes, 0);
    }

    void DeviceFailingMidwaySaysDownloadError() {
        SimulatedInterface failing = SimulatedDeviceOf(DeviceKind::kChunk8);
        // The write that fails is the fifth; the count of 5 below shows it is counted.
        failing.failWrite = 5;
        const int device = sim->Add(failing);
        Start();
        OpenRaw(PatternFile());
        const QList<bool> before = ControlStates(*window);
        // The bar is full and the controls are back by the time the message shows.
        int barAtMessage = -1;
        QList<bool> statesAtMessage;
        // The hook runs as the message is shown, so it records the bar and the controls at that
        // moment.
        prompts.onMessage = [&] {
            barAtMessage = Bar()->value();
            statesAtMessage = ControlStates(*window);
        };
        DownloadAndWait();
        // The bar is full even though the download failed.
        QCOMPARE(barAtMessage, 10000);
        QCOMPARE(statesAtMessage, before);
        const QString text = LastMessage();
        QCOMPARE(FirstLine(text), QStringLiteral("Download error!"));
        QVERIFY2(text.endsWith(QStringLiteral("Check the connection and click Download again.")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Chunk8 device 1D79:0101")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("I/O error (simulated)")), qPrintable(text));
        QCOMPARE(prompts.messages.back().kind, MessageKind::kWarning);
        QCOMPARE(Bar()->value(), 10000);
        QCOMPARE(ControlStates(*window), before);
        QCOMPARE(sim->State(device).writes, 5);
    }

    void EnterInTheFileFieldStartsADownload() {
        const int device = sim->AddDevice(DeviceKind::kBlock64);
        Start();
        OpenRaw(PatternFile());
        FileName()->setFocus();
        // Return in the field starts a download because the download button is the default.
        QTest::keyClick(FileName(), Qt::Key_Return);
        // Checked right after the key with no wait: the download is already running when keyClick
        // returns.
        QVERIFY(window->IsDownloading());
        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDownloading(), kDownloadTimeoutMs);
        QCOMPARE(LastMessage(), QStringLiteral("Download successful!"));
        QVERIFY(sim->State(device).model->Complete());
        QCOMPARE(window->focusWidget(), FileName());  // the focus is given back
    }

    void EnterOnTheOpenButtonOpensInstead() {
        Start();
        QPushButton* open = Find<QPushButton>("openFile");
        open->setFocus();
        // A focused push button takes Return itself, ahead of the default button.
        QTest::keyClick(open, Qt::Key_Return);
        QCOMPARE(prompts.openRequests.size(), std::size_t{1});
        QVERIFY(!window->IsDownloading());
    }

    // A paced device makes the download last long enough to look at it while it runs.
    void WhileDownloadingEverythingIsLockedAndCloseIsRefused() {
        SimulatedInterface slow = SimulatedDeviceOf(DeviceKind::kBlock64);
        slow.pacing = std::chrono::milliseconds(4);
        const int device = sim->Add(slow);
        Start();
        OpenRaw(PatternFile());
        const QList<bool> before = ControlStates(*window);
        // The count of open requests before the click, to show later that the file command asked
        // for nothing.
        const std::size_t asked = prompts.openRequests.size();

        QTest::mouseClick(DownloadButton(), Qt::LeftButton);
        QTRY_VERIFY(AllDisabled(*window));
        QTRY_VERIFY(Bar()->value() > 0 && Bar()->value() < 10000);  // the timer follows
        window->StartDownload();  // a second start does nothing
        // If the command ran, it would take this answer and add an open request.
        prompts.answers.push_back(PatternFile());
        window->OpenRawFile();    // nor do the file commands
        QCOMPARE(prompts.openRequests.size(), asked);
        // close() returns false while the download runs, and the window stays visible.
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        QCOMPARE(window->statusBar()->currentMessage(), kCloseRefused);

        QTRY_VERIFY_WITH_TIMEOUT(!window->IsDownloading(), kDownloadTimeoutMs);
        QCOMPARE(prompts.messages.size(), std::size_t{1});
        QCOMPARE(LastMessage(), QStringLiteral("Download successful!"));
        // One open only: the second StartDownload did not reach the device.
        QCOMPARE(sim->State(device).opens, 1);
        QCOMPARE(ControlStates(*window), before);
        // Once idle, closing is allowed again.
        QVERIFY(window->close());
    }

    void QuitClosesTheWindowWhenIdle() {
        Start();
        Find<QAction>("quitAction")->trigger();
        QVERIFY(!window->isVisible());
    }

    void AboutBoxShowsIconNameCopyrightAndOk() {
        Start();
        bool looked = false;
        // The fake prompts give the dialog to this hook instead of running it, so the test can
        // inspect it and press OK.
        prompts.onDialog = [&looked](QDialog& dialog) {
            looked = true;
            QCOMPARE(dialog.windowTitle(), QStringLiteral("About Firmware Update"));
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("aboutName"))->text(),
                     QStringLiteral("Firmware Update " FWU_VERSION));
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("aboutCopyright"))->text(),
                     QStringLiteral("Copyright (C) 2026 its authors"));
            QVERIFY(!dialog.findChild<QLabel*>(QStringLiteral("aboutIcon"))->pixmap().isNull());
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QVERIFY(buttons != nullptr);
            QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
            QVERIFY(ok != nullptr);
            ok->click();
            // Clicking OK accepts the dialog.
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        };
        Find<QAction>("aboutAction")->trigger();
        QCOMPARE(prompts.dialogsRun, 1);
        QVERIFY(looked);
    }

    void DroppingAFirmwareFileOpensIt() {
        const QString path = EndOfFileOnlyHex();
        const QString text = WriteFile(QStringLiteral("notes.txt"), "hello");
        Start();
        QMimeData wrong;
        wrong.setUrls({QUrl::fromLocalFile(text)});
        // A drag carrying only a .txt file.
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &wrong, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &refused);
        // Not accepted, so the window would receive no drop.
        QVERIFY(!refused.isAccepted());

        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        // The drop carries the same data the accepted drag-enter did.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        QCOMPARE(FileName()->text(), path);
        QCOMPARE(Checksum()->text(), QStringLiteral("C000"));
    }
};

}  // namespace fwu::qt::test

int main(int argc, char** argv) {
    // Qt wants a private runtime folder; the test's own keeps its output free of warnings.
    QTemporaryDir runtime;
    // Set before QApplication is built; the folder lives until main returns.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QApplication app(argc, argv);
    fwu::qt::test::UpdaterWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UpdaterWindowTest.moc"
