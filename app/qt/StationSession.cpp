/*
 * Runs a station::Station on its own thread and relays what it reports to a StationWindow. The
 * nested Events observer is called on that thread. It converts each event into the window's types
 * and queues the call onto the window's thread, and it stores the final abandoned flag and exit
 * status in atomics that the session reads back. Start launches the thread, and Finish or the
 * destructor request a stop and join it. Snapshot and Record read the station and the record on
 * demand.
 */
#include "StationSession.h"

#include <QMetaObject>

#include "ReportFraming.h"

namespace fwu::qt {

namespace {

QString LogStateText(const station::LogFailure& failure) {
    const QString error = QString::fromStdString(failure.error);
    // A failure while opening means no unit ran. A later one lets the running units finish but
    // starts no new one.
    return failure.stage == station::LogStage::kOpen
               ? error + QStringLiteral("; nothing was flashed")
               : error + QStringLiteral("; no new unit starts, the running ones finish");
}

UnitCounts CountsOf(const station::Counts& counts) {
    return {counts.passed, counts.failed, counts.stopped, counts.skipped};
}

// Passed, failed and stopped always appear; skipped and unlogged only when nonzero. For example, 5
// passed, 1 failed, 0 stopped and 2 unlogged read "Station ended: 5 passed, 1 failed, 0 stopped, 2
// not in the log."
QString SummaryText(const station::Summary& summary) {
    QString text = QStringLiteral("Station ended: %1 passed, %2 failed, %3 stopped")
                       .arg(summary.counts.passed)
                       .arg(summary.counts.failed)
                       .arg(summary.counts.stopped);
    if (summary.counts.skipped > 0) {
        text += QStringLiteral(", %1 skipped").arg(summary.counts.skipped);
    }
    if (summary.unlogged > 0) text += QStringLiteral(", %1 not in the log").arg(summary.unlogged);
    text += QLatin1Char('.');
    // What the database has not taken waits in the log for the next start or `record push`.
    if (summary.record && summary.record->waiting > 0) {
        text += QStringLiteral(" %1 rows wait in the log for the database.")
                    .arg(summary.record->waiting);
    }
    return text;
}

}  // namespace

// On the station's thread: each event is copied and queued to the window.
class StationSession::Events : public station::StationObserver {
public:
    Events(StationWindow& window_, std::atomic<bool>& abandoned_, std::atomic<ExitStatus>& status_)
        : window(window_), abandoned(abandoned_), status(status_) {}

    void UnitStarted(const station::UnitStart& start) override {
        DeviceIdentity device = IdentityOf(start.device);
        // A unit whose kind is unknown shows a total of 0 reports.
        const int total = device.kind ? ReportCount(*device.kind) : 0;
        Post([w = &window, device = std::move(device), total] { w->UnitStarted(device, total); });
    }
    void UnitRecovered(const station::UnitRecord& unit) override {
        Post([w = &window, time = unit.finished, device = unit.outcome.device,
              reason = QString::fromStdString(unit.outcome.reason)] {
            w->UnitRecovered(time, device, reason);
        });
    }
    void UnitEnded(const station::UnitEnd& end) override {
        Post([w = &window, end] {
            // An empty text tells the window the unit's row reached the log.
            w->UnitEnded(end.record.finished, end.record.outcome, CountsOf(end.counts),
                         end.logged ? QString() : QString::fromStdString(end.logError));
        });
    }
    void LogFailed(const station::LogFailure& failure) override {
        Post([w = &window, text = LogStateText(failure)] { w->LogFailed(text); });
    }
    void Ended(const station::Summary& summary) override {
        // Stored directly on the station's thread rather than posted, so Finish can read the
        // status right after the join without waiting for the window's queue.
        abandoned = summary.abandoned;
        status = summary.status;
        // The record state is queued before the end text, so the window already has it when it
        // shows the station's end.
        if (summary.record) Post([w = &window, state = *summary.record] { w->ShowRecord(state); });
        Post([w = &window, text = SummaryText(summary)] { w->StationEnded(text); });
    }

private:
    template <typename Step>
    void Post(Step step) {
        // The step runs later on the thread that owns the window's QObject, not on the station's.
        QMetaObject::invokeMethod(&window, std::move(step), Qt::QueuedConnection);
    }

    StationWindow& window;
    std::atomic<bool>& abandoned;
    std::atomic<ExitStatus>& status;
};

StationSession::StationSession(StationWindow& window_, station::StationSettings settings,
                               const CDownloader& loaded, HidTransport& transport,
                               std::unique_ptr<DeviceChanges> changes_, CheckReceived checkReceived,
                               station::RecordSink* record_)
    : window(window_),
      record(record_),
      changes(std::move(changes_)),
      events(std::make_unique<Events>(window_, abandoned, status)) {
    station::UnitServices services{transport, stop, station::SystemClock(),
                                   std::move(checkReceived)};
    station = std::make_unique<station::Station>(std::move(settings), loaded, std::move(services),
                                                 *changes, *events, record);
}

StationSession::~StationSession() {
    // Nothing to stop when Start never ran or Finish has already joined.
    if (!worker.joinable()) return;
    stop.Request();
    worker.join();
}

void StationSession::Start() {
    // The station runs on this thread until Run returns or a stop is requested.
    worker = std::thread([this] { station->Run(); });
    window.Attach(*this);
}

ExitStatus StationSession::Finish() {
    if (worker.joinable()) {
        stop.Request();
        worker.join();
    }
    return status;
}

bool StationSession::Abandoned() const {
    return abandoned;
}

std::vector<RunningUnit> StationSession::Snapshot() const {
    std::vector<RunningUnit> units;
    for (const station::UnitSnapshot& unit : station->Snapshot().units) {
        // A unit in the kStopping stage is marked through the last field.
        units.push_back({unit.device, unit.reportsSent, unit.reportsTotal,
                         unit.stage == station::UnitStage::kStopping});
    }
    return units;
}

std::optional<station::RecordState> StationSession::Record() const {
    // When no record was asked for, this gives nothing rather than an empty state.
    if (record == nullptr) return std::nullopt;
    return record->State();
}

}  // namespace fwu::qt
