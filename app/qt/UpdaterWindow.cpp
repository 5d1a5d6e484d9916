// The updater window's layout, menus, file commands, drops and closing.
#include "UpdaterWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "AboutDialog.h"
#include "DeviceChoice.h"
#include "DeviceLine.h"
#include "ProgramIcon.h"
#include "SignatureMessages.h"
#include "Texts.h"

namespace fwu::qt {

namespace {

// QFile::encodeName gives the name in the local 8-bit file name encoding, so names with non-ASCII
// characters reach the file system as the system expects.
std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Case-insensitive and only on the last suffix: "FW.BIN" counts as raw, "fw.bin.hex" does not.
bool IsRawName(const QString& path) {
    return QFileInfo(path).suffix().compare(QStringLiteral("bin"), Qt::CaseInsensitive) == 0;
}

// The one local firmware file a drag carries, if that is what it carries.
std::optional<QString> DroppedFirmware(const QMimeData* data) {
    // A drag of two files, or of anything without URLs, is refused as a whole.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile()) return std::nullopt;
    // Lower-cased so that .HEX and .Bin are accepted too; IsRawName later uses the same suffix to
    // choose the loader.
    const QString suffix = QFileInfo(url.toLocalFile()).suffix().toLower();
    if (suffix != QStringLiteral("hex") && suffix != QStringLiteral("bin")) return std::nullopt;
    return url.toLocalFile();
}

// The buddy ties the label to its field, and the parent owns the new label.
QLabel* FieldLabel(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// The downloader is built on the same transport the station gets later; station device changes are
// polled until SetStationSources replaces the source.
UpdaterWindow::UpdaterWindow(HidTransport& transport_, Prompts& prompts_, DeviceWatcher& watcher_,
                             QWidget* parent)
    : QMainWindow(parent),
      downloader(transport_),
      prompts(prompts_),
      watcher(watcher_),
      transport(transport_),
      makeStationChanges([] { return std::make_unique<PollingDeviceChanges>(); }) {
    setWindowTitle(kProgramTitle);
    setWindowIcon(ProgramIcon());
    // Lets dragEnterEvent and dropEvent see files dragged onto any part of the window.
    setAcceptDrops(true);
    BuildControls();
    BuildMenus();
    statusBar()->setSizeGripEnabled(false);
    // The timer pulls the worker's progress into the bar every 20 ms, so the worker never touches
    // the widget; it runs only between ShowDownloadStarted and FinishDownload.
    progressTimer.setInterval(20);
    connect(&progressTimer, &QTimer::timeout, this,
            [this] { progressBar->setValue(downloader.GetProgress()); });
    // The current text is shown first; the connection then keeps the line up to date.
    deviceLine->setText(watcher.Text());
    connect(&watcher, &DeviceWatcher::textChanged, deviceLine, &QLabel::setText);
}

UpdaterWindow::~UpdaterWindow() {
    // The worker is still joinable here only when the window goes away during a download, because
    // FinishDownload joins it otherwise; the stop request keeps the join from waiting for the
    // whole image.
    if (worker.joinable()) {
        downloader.RequestStop();
        worker.join();
    }
}

void UpdaterWindow::BuildControls() {
    auto* central = new QWidget(this);
    fileName = new QLineEdit(central);
    fileName->setObjectName(QStringLiteral("fileName"));
    fileName->setMinimumWidth(380);
    // A file dropped on the field opens, as anywhere on the window, instead of its path
    // being typed in.
    fileName->setAcceptDrops(false);
    checksum = new QLabel(central);
    checksum->setObjectName(QStringLiteral("checksum"));
    checksum->setAlignment(Qt::AlignCenter);
    checksum->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Six characters' room for a four-digit checksum leaves a margin inside the sunken frame.
    checksum->setMinimumWidth(checksum->fontMetrics().horizontalAdvance(QStringLiteral("DDDDDD")));
    checksum->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // "none" until a file is loaded; ShowLoadedFile then puts the signature summary here.
    signature = new QLabel(QStringLiteral("none"), central);
    signature->setObjectName(QStringLiteral("signature"));
    signature->setWordWrap(true);
    // Plain text, so a summary built from the file is never read as rich text.
    signature->setTextFormat(Qt::PlainText);
    signature->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progressBar = new QProgressBar(central);
    progressBar->setObjectName(QStringLiteral("progress"));
    // The initial range only; ShowDownloadStarted sets the range to kProgressFull before each
    // download.
    progressBar->setRange(0, 10000);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    deviceLine = new QLabel(central);
    deviceLine->setObjectName(QStringLiteral("deviceLine"));
    deviceLine->setWordWrap(true);
    deviceLine->setTextFormat(Qt::PlainText);
    deviceLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    openButton = new QPushButton(QStringLiteral("OpenFile"), central);
    openButton->setObjectName(QStringLiteral("openFile"));
    downloadButton = new QPushButton(QStringLiteral("Download"), central);
    downloadButton->setObjectName(QStringLiteral("download"));
    // The default button marks Download as Enter's target; keyPressEvent sends Enter to
    // StartDownload from any field.
    downloadButton->setDefault(true);
    connect(openButton, &QPushButton::clicked, this, &UpdaterWindow::OpenHexFile);
    connect(downloadButton, &QPushButton::clicked, this, &UpdaterWindow::StartDownload);

    auto* grid = new QGridLayout(central);
    // Only column 2 stretches, so the file field and the progress bar, which span it, grow with
    // the window while the checksum keeps its size.
    grid->setColumnStretch(2, 1);
    grid->addWidget(FieldLabel(QStringLiteral("File Name:"), fileName, central), 0, 0);
    grid->addWidget(fileName, 0, 1, 1, 2);
    grid->addWidget(openButton, 0, 3);
    grid->addWidget(FieldLabel(QStringLiteral("Checksum:"), checksum, central), 1, 0);
    grid->addWidget(checksum, 1, 1);
    grid->addWidget(FieldLabel(QStringLiteral("Signature:"), signature, central), 2, 0,
                    Qt::AlignTop);
    grid->addWidget(signature, 2, 1, 1, 3);
    grid->addWidget(FieldLabel(QStringLiteral("Progress:"), progressBar, central), 3, 0);
    grid->addWidget(progressBar, 3, 1, 1, 2);
    grid->addWidget(downloadButton, 3, 3);
    grid->addWidget(FieldLabel(QStringLiteral("Device:"), deviceLine, central), 4, 0,
                    Qt::AlignTop);
    grid->addWidget(deviceLine, 4, 1, 1, 3);
    // An empty stretching row below the last row keeps the rows at the top when the window is
    // taller.
    grid->setRowStretch(5, 1);
    setCentralWidget(central);
    fileName->setFocus();
}

void UpdaterWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    // The same slot as the OpenFile button, so the menu and the button share the check on a
    // running download.
    openHexAction = file->addAction(QStringLiteral("&Open firmware\u2026"), QKeySequence::Open,
                                    this, &UpdaterWindow::OpenHexFile);
    openRawAction = file->addAction(QStringLiteral("Open &raw image\u2026"),
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this,
                                    &UpdaterWindow::OpenRawFile);
    saveRawAction = file->addAction(QStringLiteral("&Save raw image\u2026"), QKeySequence::SaveAs,
                                    this, &UpdaterWindow::SaveRawFile);
    file->addSeparator();
    stationAction = file->addAction(QStringLiteral("Production S&tation\u2026"), this,
                                    &UpdaterWindow::OpenStation);
    file->addSeparator();
    // Quit goes through close(), and so through closeEvent, which refuses to close during a
    // download.
    quitAction = file->addAction(QStringLiteral("&Quit"), QKeySequence::Quit, this,
                                 &QWidget::close);
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    aboutAction = help->addAction(QStringLiteral("&About Firmware Update\u2026"), this,
                                  &UpdaterWindow::ShowAbout);
    // The object names let each action be found by name with findChild.
    openHexAction->setObjectName(QStringLiteral("openHexAction"));
    openRawAction->setObjectName(QStringLiteral("openRawAction"));
    saveRawAction->setObjectName(QStringLiteral("saveRawAction"));
    quitAction->setObjectName(QStringLiteral("quitAction"));
    aboutAction->setObjectName(QStringLiteral("aboutAction"));
    stationAction->setObjectName(QStringLiteral("stationAction"));
}

void UpdaterWindow::ShowAbout() {
    AboutDialog about(this);
    prompts.Run(about);
}

void UpdaterWindow::OpenHexFile() {
    // Also reached by the shortcut, which still works when the controls appear enabled.
    if (downloading) return;  // the image is being sent
    // The field's current text is passed along with the title, the filter and the default suffix.
    const auto path = prompts.OpenFileName(
        this, {QStringLiteral("Open Firmware File"), kHexFilter, QStringLiteral("hex"),
               fileName->text()});
    if (path) Load(*path, false);
}

void UpdaterWindow::OpenRawFile() {
    if (downloading) return;
    const auto path = prompts.OpenFileName(
        this, {QStringLiteral("Open Raw Image"), kBinFilter, QStringLiteral("bin"),
               fileName->text()});
    if (path) Load(*path, true);
}

void UpdaterWindow::SaveRawFile() {
    if (downloading) return;
    const auto path = prompts.SaveFileName(
        this, {QStringLiteral("Save Raw Image"), kBinFilter, QStringLiteral("bin"),
               fileName->text()});
    if (!path) return;
    // On failure the field keeps its old path, because the path is written only after a save has
    // succeeded.
    if (!downloader.SaveBinFile(ToPath(*path))) {
        ShowFileError(kSaveFailed, kSaveAdvice);
        return;
    }
    // Unlike a load, the path is shown as the dialog gave it, not made absolute.
    fileName->setText(*path);
    statusBar()->showMessage(QStringLiteral("Saved the image as %1.").arg(*path));
}

bool UpdaterWindow::OpenFile(const QString& path) {
    // Refused without an error box during a download; the caller only gets false.
    if (downloading) return false;
    return Load(path, IsRawName(path));
}

bool UpdaterWindow::Load(const QString& path, bool raw) {
    const std::filesystem::path file = ToPath(path);
    if (!(raw ? downloader.LoadBinFile(file) : downloader.LoadHexFile(file))) {
        // ShowLoadedFile has not run yet, so the fields still describe the previous image, as
        // kImageUnchanged tells the user.
        ShowFileError(raw ? kOpenRawFailed : kOpenFailed, kImageUnchanged);
        return false;
    }
    ShowLoadedFile(path);
    // Download chooses among the devices by what the file is signed for; so does the line.
    watcher.SetClaims(ClaimsToHonour(downloader.GetSignatureCheck()));
    return true;
}

void UpdaterWindow::ShowLoadedFile(const QString& path) {
    // Shown absolute, so a relative name from the command line reads the same as one from the
    // dialog.
    fileName->setText(QFileInfo(path).absoluteFilePath());
    checksum->setText(ChecksumText(downloader.GetChecksum()));
    signature->setText(QString::fromStdString(SignatureSummary(downloader.GetSignatureCheck())));
    statusBar()->clearMessage();
}

// The load or save report names the file and the reason.
void UpdaterWindow::ShowFileError(const QString& what, const QString& advice) {
    // The report is the one from the last load or save, so this must run right after the call that
    // failed.
    const QString reason = QString::fromStdString(downloader.GetFileReport().message);
    prompts.Message(this, MessageKind::kError,
                    what + QStringLiteral("\n\n") + reason + QStringLiteral("\n\n") + advice);
}

void UpdaterWindow::closeEvent(QCloseEvent* event) {
    // Closing mid-download would leave the device half written.
    if (downloading) {
        // Ignoring the event keeps the window open, and the status bar says why.
        event->ignore();
        statusBar()->showMessage(kCloseRefused);
        return;
    }
    event->accept();
}

// Enter starts a download wherever the focus is, as a dialog's default button does, except
// on another push button, which Enter presses instead.
void UpdaterWindow::keyPressEvent(QKeyEvent* event) {
    // Other keys keep their normal handling in QMainWindow.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // focusWidget may be null, and qobject_cast gives null for anything that is not a push button;
    // both cases start a download.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button != nullptr && button->isEnabled()) {
        // A focused but disabled button, as during a download, falls through to StartDownload,
        // which returns at once while downloading.
        button->click();
    } else {
        StartDownload();
    }
}

void UpdaterWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Not accepting makes the system show the drop as refused: during a download, or for anything
    // other than one local .hex or .bin file.
    if (!downloading && DroppedFirmware(event->mimeData())) event->acceptProposedAction();
}

void UpdaterWindow::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = DroppedFirmware(event->mimeData());
    // Checked again at drop time, since a download may have started after the drag entered.
    if (downloading || !path) return;
    event->acceptProposedAction();
    // OpenFile chooses the raw or HEX loader by the suffix, as for a name from the command line.
    OpenFile(*path);
}

}  // namespace fwu::qt
