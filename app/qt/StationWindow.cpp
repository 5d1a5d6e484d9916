/*
 * Lays out the station window and keeps it in step with a StationBoard. The station's events
 * (UnitStarted, UnitRecovered, UnitEnded, LogFailed, StationEnded) update the board and redraw.
 * Between events, a timer started by Attach pulls progress from the control's Snapshot. `control`
 * is set only between Attach and StationEnded, and Poll, Stop and closeEvent all test it, so
 * nothing reaches the control after the end. Closing during a run never closes at once: it
 * requests a stop, sets closeWhenEnded, and StationEnded closes the window when the end arrives.
 */
#include "StationWindow.h"

#include <cmath>

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ProgramIcon.h"
#include "Prompts.h"
#include "StationTile.h"
#include "StationUnitsTable.h"
#include "Texts.h"

namespace fwu::qt {

namespace {

// Up to twenty polls a second while the station runs.
constexpr std::chrono::milliseconds kPollPeriod{50};

QLabel* HeadingValue(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    // Selectable, so the file, checksum or log path can be copied; plain text, so file-supplied
    // text is never read as markup.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLabel* HeadingName(const QString& text, QLabel* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    // The buddy's accessible name drops the trailing colon: "File:" becomes "File".
    buddy->setAccessibleName(text.chopped(1));
    return label;
}

}  // namespace

int TileColumns(int tiles) {
    // Worked: 5 tiles give ceil(2.24) = 3 columns; 0 tiles give 0, raised to 1.
    return std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(tiles)))));
}

StationWindow::StationWindow(const StationHeading& heading, Prompts& prompts_,
                             const std::vector<std::string>& ports, QWidget* parent)
    : QMainWindow(parent),
      prompts(prompts_),
      started(std::chrono::steady_clock::now()),
      board(started),
      logPath(heading.logPath) {
    setWindowTitle(kStationTitle);
    setWindowIcon(ProgramIcon());
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout;
    // The counters, log line and stop button must exist before ShowCounters and PlaceTiles below
    // use them.
    BuildHeading(heading, central, grid);

    tileArea = new QWidget(central);
    tileArea->setObjectName(QStringLiteral("tiles"));
    tileGrid = new QGridLayout(tileArea);
    unitsModel = new StationUnitsModel(board, this);
    unitsView = new StationUnitsView(*unitsModel, central);
    unitsView->setMinimumHeight(90);

    // The tiles get three quarters of the height, whatever their number.
    auto* column = new QVBoxLayout(central);
    column->addLayout(grid);
    column->addWidget(tileArea, 3);
    column->addWidget(unitsView, 1);
    setCentralWidget(central);
    statusBar()->setSizeGripEnabled(false);
    resize(1200, 760);

    // Ports named up front get their tiles before any unit appears.
    for (const std::string& port : ports) board.AddPort(port);
    ShowTiles();
    ShowCounters();
    pollTimer.setInterval(kPollPeriod);
    // Connected but not started: Attach starts the timer once there is a control to poll.
    connect(&pollTimer, &QTimer::timeout, this, &StationWindow::Poll);
}

StationWindow::~StationWindow() = default;

void StationWindow::BuildHeading(const StationHeading& heading, QWidget* parent,
                                 QGridLayout* grid) {
    QLabel* file = HeadingValue(heading.file, "stationFile", parent);
    QLabel* checksum = HeadingValue(heading.checksum, "stationChecksum", parent);
    QLabel* signature = HeadingValue(heading.signature, "stationSignature", parent);
    counters = HeadingValue(QString(), "stationCounters", parent);
    QFont big = counters->font();
    big.setPointSize(16);
    big.setBold(true);
    counters->setFont(big);
    logLine = HeadingValue(QString(), "stationLog", parent);
    stopButton = new QPushButton(QStringLiteral("Stop"), parent);
    stopButton->setObjectName(QStringLiteral("stationStop"));
    stopButton->setFont(big);
    // Stays disabled until Attach gives a control to stop.
    stopButton->setEnabled(false);
    connect(stopButton, &QPushButton::clicked, this, &StationWindow::Stop);
    grid->setColumnStretch(1, 1);
    grid->addWidget(HeadingName(QStringLiteral("File:"), file, parent), 0, 0);
    grid->addWidget(file, 0, 1);
    grid->addWidget(HeadingName(QStringLiteral("Checksum:"), checksum, parent), 1, 0);
    grid->addWidget(checksum, 1, 1);
    grid->addWidget(HeadingName(QStringLiteral("Signature:"), signature, parent), 2, 0);
    grid->addWidget(signature, 2, 1);
    grid->addWidget(HeadingName(QStringLiteral("Log:"), logLine, parent), 3, 0);
    grid->addWidget(logLine, 3, 1);
    grid->addWidget(HeadingName(QStringLiteral("Units:"), counters, parent), 4, 0);
    grid->addWidget(counters, 4, 1);
    // Counts the heading rows so that the stop button spans all of them: five, or six with a
    // record line.
    int rows = 5;
    if (heading.record) {
        recordLine = HeadingValue(QString(), "stationRecord", parent);
        grid->addWidget(HeadingName(QStringLiteral("Record:"), recordLine, parent), rows, 0);
        grid->addWidget(recordLine, rows++, 1);
    }
    grid->addWidget(stopButton, 0, 2, rows, 1);
    ShowCounters();
}

void StationWindow::Attach(StationControl& control_) {
    control = &control_;
    stopButton->setEnabled(true);
    statusBar()->showMessage(kStationRunning);
    pollTimer.start();
}

void StationWindow::UnitStarted(const DeviceIdentity& device, int reportsTotal) {
    board.UnitStarted(device, reportsTotal);
    ShowTiles();
}

void StationWindow::UnitRecovered(std::chrono::system_clock::time_point unitStarted,
                                  const DeviceIdentity& device, const QString& reason) {
    // Only the table and counters are redrawn; a recovered unit counts in Recovered, not in this
    // run's totals.
    board.UnitRecovered(unitStarted, device, reason.toStdString());
    unitsModel->Refresh();
    ShowCounters();
}

void StationWindow::UnitEnded(std::chrono::system_clock::time_point finished,
                              const DownloadOutcome& outcome, const UnitCounts& counts,
                              const QString& error) {
    board.UnitEnded(finished, outcome, counts);
    // A unit's log error is kept only when none is shown yet, so the first one stays; LogFailed
    // always replaces it.
    if (!error.isEmpty() && logError.isEmpty()) logError = error;
    // One Refresh per ended unit, as the model requires.
    unitsModel->Refresh();
    ShowTiles();
    ShowCounters();
}

void StationWindow::LogFailed(const QString& error) {
    logError = error;
    ShowCounters();
}

void StationWindow::StationEnded(const QString& summary) {
    pollTimer.stop();
    // Clearing `control` makes Poll, Stop and closeEvent leave the station alone from here on.
    control = nullptr;
    endText = summary;
    stopButton->setEnabled(false);
    stopButton->setText(QStringLiteral("Stopped"));
    statusBar()->showMessage(summary);
    ShowTiles();
    ShowCounters();
    emit stationEnded();
    // close() runs closeEvent again, which now finds no control and accepts.
    if (closeWhenEnded) close();
}

void StationWindow::Stop() {
    // A second click, or a click with no station, does nothing; `stopping` is never reset.
    if (control == nullptr || stopping) return;
    stopping = true;
    control->RequestStop();
    stopButton->setEnabled(false);
    stopButton->setText(QStringLiteral("Stopping\u2026"));
    statusBar()->showMessage(kStationStopping);
}

void StationWindow::closeEvent(QCloseEvent* event) {
    if (control == nullptr) {
        event->accept();
        emit closed();
        return;
    }
    // The units are stopped between two reports and logged before the window goes.
    if (board.Running() > 0 && !stopping && !closeWhenEnded &&
        !prompts.Ask(this, kStationCloseQuestion.arg(board.Running()))) {
        event->ignore();
        return;
    }
    closeWhenEnded = true;
    Stop();
    // Ignored in both branches: the window stays open until StationEnded closes it.
    event->ignore();
}

void StationWindow::Poll() {
    if (control == nullptr) return;
    // Progress is matched to tiles by device path; Snapshot returns at once, so the window's
    // thread never waits.
    for (const RunningUnit& unit : control->Snapshot()) {
        board.UnitProgress(unit.device.path, unit.reportsSent, unit.reportsTotal);
    }
    // The record line is updated only when the control reports a record state.
    if (const std::optional<station::RecordState> state = control->Record()) ShowRecord(*state);
    ShowTiles();
    ShowCounters();
}

void StationWindow::ShowRecord(const station::RecordState& state) {
    if (recordLine == nullptr) return;
    recordLine->setText(QString::fromStdString(station::RecordStateText(state)));
    const QString detail = state.lastError.empty()
                               ? QString()
                               : QStringLiteral("the database: ") +
                                     QString::fromStdString(state.lastError).trimmed();
    recordLine->setToolTip(detail);
    recordLine->setAccessibleDescription(detail);
}

void StationWindow::ShowTiles() {
    const std::vector<Tile>& tiles = board.Tiles();
    // New tile widgets are made only when the board has more tiles than widgets; the whole grid
    // and tab order are then laid out again.
    if (tiles.size() != tileWidgets.size()) {
        while (tileWidgets.size() < tiles.size()) tileWidgets.push_back(new StationTile(tileArea));
        PlaceTiles();
        // Made after the window was shown, so not shown with it.
        for (StationTile* tile : tileWidgets) tile->show();
    }
    for (std::size_t i = 0; i < tiles.size(); ++i) tileWidgets[i]->Show(tiles[i]);
}

void StationWindow::PlaceTiles() {
    const int columns = TileColumns(static_cast<int>(tileWidgets.size()));
    // Tab order runs from the stop button through the tiles, row by row, to the table.
    QWidget* previous = stopButton;
    for (std::size_t i = 0; i < tileWidgets.size(); ++i) {
        const int index = static_cast<int>(i);
        // Row-major order: with 3 columns, tile 4 goes to row 1, column 1.
        tileGrid->addWidget(tileWidgets[i], index / columns, index % columns);
        setTabOrder(previous, tileWidgets[i]);
        previous = tileWidgets[i];
    }
    setTabOrder(previous, unitsView);
}

QString StationWindow::CountersText() const {
    return counters->text();
}
QString StationWindow::LogText() const {
    return logLine->text();
}
QString StationWindow::RecordText() const {
    return recordLine == nullptr ? QString() : recordLine->text();
}
QString StationWindow::RecordDetail() const {
    return recordLine == nullptr ? QString() : recordLine->toolTip();
}

void StationWindow::ShowCounters() {
    if (counters == nullptr) return;
    const BoardCounters now = board.Counters(std::chrono::steady_clock::now());
    // A rate over the first seconds says nothing yet.
    const bool rated = std::chrono::steady_clock::now() - started >= std::chrono::minutes(1);
    QString units = QStringLiteral("passed %1   failed %2   stopped %3")
                        .arg(now.units.passed)
                        .arg(now.units.failed)
                        .arg(now.units.stopped);
    // The skipped count appears only when it is nonzero.
    if (now.units.skipped > 0) units += QStringLiteral("   skipped %1").arg(now.units.skipped);
    units += QStringLiteral("   %1 units per hour")
                 .arg(rated ? QString::number(now.unitsPerHour, 'f', 0) : QStringLiteral("-"));
    // Not this run's units: they count in none of the above.
    if (board.Recovered() > 0) {
        units += QStringLiteral("   %1 recovered from the last run").arg(board.Recovered());
    }
    counters->setText(units);
    // An empty logPath shows "none"; a log error is appended after it.
    QString log = logPath.isEmpty() ? QStringLiteral("none") : logPath;
    if (!logError.isEmpty()) log += QStringLiteral(": FAILED: ") + logError;
    logLine->setText(log);
    // The log's failure is the one thing above the tiles that must catch the eye.
    logLine->setStyleSheet(logError.isEmpty()
                               ? QString()
                               : QStringLiteral("QLabel { background: #b3261e; color: #ffffff; }"));
}

}  // namespace fwu::qt
