// The production station's window: above, the file, its checksum and signature line, the
// counters and the log; in the middle a tile per port in a grid that fits up to 16 at a
// glance; below, the units that ended last (and those an earlier run left unfinished, told
// apart). Stop stops the station as Ctrl-C stops the command-line one; closing while units
// run asks first, then stops the same way and closes once every unit has ended and been
// logged.
//
// The window only shows: it takes the station's events (queued to its thread by whoever runs
// the station) and pulls the running units' progress from a snapshot on a timer. It never
// waits for the station.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <QMainWindow>
#include <QTimer>

#include "RecordSink.h"
#include "StationBoard.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace fwu::qt {

class Prompts;
class StationTile;
class StationUnitsModel;
class StationUnitsView;

// What the window shows above the tiles, as known before the station starts.
struct StationHeading {
    QString file;
    QString checksum;   // "1A2B"
    QString signature;  // SignatureSummary of the loaded file
    QString logPath;    // empty: no log
    bool record = false;  // the units go to the line's database too: the record line shows
};

struct RunningUnit {
    DeviceIdentity device;
    int reportsSent = 0;
    int reportsTotal = 0;
    bool stopping = false;  // asked to stop: it ends at its next report
};

// What the window asks of the station it shows; every call returns at once.
class StationControl {
public:
    virtual ~StationControl() = default;
    virtual void RequestStop() = 0;
    virtual std::vector<RunningUnit> Snapshot() const = 0;
    // What waits for the line's database; nothing without a record.
    virtual std::optional<station::RecordState> Record() const { return std::nullopt; }
};

class StationWindow : public QMainWindow {
    Q_OBJECT
public:
    // `prompts` must outlive the window; `ports` get their tiles at once (--port).
    StationWindow(const StationHeading& heading, Prompts& prompts,
                  const std::vector<std::string>& ports = {}, QWidget* parent = nullptr);
    ~StationWindow() override;

    // The station's controls; the window starts polling. It must outlive the window's use of
    // it: until StationEnded, or the window's end.
    void Attach(StationControl& control);

    // The station's events, on the window's thread, in the order they happened.
    void UnitStarted(const DeviceIdentity& device, int reportsTotal);
    // A unit an earlier run left unfinished, logged as unknown at this start (before any
    // unit of this run): `unitStarted` is when that unit started.
    void UnitRecovered(std::chrono::system_clock::time_point unitStarted,
                       const DeviceIdentity& device,
                       const QString& reason);
    // `logError` is empty when the unit was logged.
    void UnitEnded(std::chrono::system_clock::time_point finished, const DownloadOutcome& outcome,
                   const UnitCounts& counts, const QString& logError);
    void LogFailed(const QString& error);
    void StationEnded(const QString& summary);
    // The record's state: polled while the station runs, and once more at its end.
    void ShowRecord(const station::RecordState& state);

    const StationBoard& Board() const { return board; }
    bool Running() const { return control != nullptr; }
    QString CountersText() const;
    QString LogText() const;
    QString RecordText() const;  // empty without a record
    QString RecordDetail() const;  // the line's tooltip: the database's last error
    QString EndText() const { return endText; }  // the summary, once the station has ended
    std::vector<StationTile*> TileWidgets() const { return tileWidgets; }
    StationUnitsView* UnitsView() const { return unitsView; }
    QPushButton* StopButton() const { return stopButton; }

public slots:
    void Stop();

signals:
    void stationEnded();
    void closed();  // once the window has closed (after the station ended)

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildHeading(const StationHeading& heading, QWidget* parent, QGridLayout* grid);
    void Poll();
    void ShowTiles();
    void ShowCounters();
    void PlaceTiles();

    Prompts& prompts;
    std::chrono::steady_clock::time_point started;
    StationBoard board;
    StationControl* control = nullptr;
    QString logPath;
    QString logError;
    QString endText;
    bool stopping = false;
    bool closeWhenEnded = false;

    QLabel* counters = nullptr;
    QLabel* logLine = nullptr;
    QLabel* recordLine = nullptr;  // null without a record
    QLabel* stateLine = nullptr;
    QPushButton* stopButton = nullptr;
    QWidget* tileArea = nullptr;
    QGridLayout* tileGrid = nullptr;
    std::vector<StationTile*> tileWidgets;
    StationUnitsModel* unitsModel = nullptr;
    StationUnitsView* unitsView = nullptr;
    QTimer pollTimer;
};

// How many columns the grid of `tiles` tiles has: 1, 2 for up to 4, 3 up to 9, 4 up to 16.
int TileColumns(int tiles);

}  // namespace fwu::qt
