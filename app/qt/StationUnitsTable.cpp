/*
 * Shows the board's ended units as a six-column table. The model stores only a row count, `shown`,
 * and reads each cell straight from board.Recent() in reverse, so row 0 is the last element.
 * Refresh must run once for each unit the board takes, so that the rows Qt believes exist match
 * the board. The view puts a sort proxy over the model that sorts by the Qt::UserRole value, sizes
 * its columns once from sample text, and turns the copy shortcut into tab-separated clipboard
 * text.
 */
#include "StationUnitsTable.h"

#include <QClipboard>
#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>

#include "StationTile.h"

namespace fwu::qt {

namespace {

QString TimeText(std::chrono::system_clock::time_point time) {
    // Cut to milliseconds for QDateTime and shown in local time to the second.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(ms.count())
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString PortText(const DeviceIdentity& device) {
    // The USB port is preferred; the device path is used when no port is known.
    return PrintableText(device.usbPort.empty() ? device.path : device.usbPort);
}

const QString kRecoveredRowTip = QStringLiteral(
    "From the last run: the station stopped while this unit was being flashed (its time is "
    "when it started). It may hold a partial image: flash it again.");

}  // namespace

StationUnitsModel::StationUnitsModel(const StationBoard& board_, QObject* parent)
    : QAbstractTableModel(parent), board(board_) {}

void StationUnitsModel::Refresh() {
    // The newest row goes on top; one beyond the board's memory leaves at the bottom. A reset
    // instead would have the view measure every row again at each unit.
    const int now = static_cast<int>(board.Recent().size());
    // An unchanged size means the board is full: with `shown` at 100, row 99 (the oldest) is
    // removed and a new row 0 is inserted, leaving 100. If two units arrive before one Refresh,
    // the count drifts from the board.
    if (now == shown) {
        // The board dropped its oldest unit to take the newest.
        beginRemoveRows({}, shown - 1, shown - 1);
        --shown;
        endRemoveRows();
    }
    beginInsertRows({}, 0, 0);
    ++shown;
    endInsertRows();
}

int StationUnitsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown;
}

int StationUnitsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant StationUnitsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown) return {};
    // Row 0 is the newest unit.
    const UnitRow& row = board.Recent()[static_cast<std::size_t>(shown - 1 - index.row())];
    if (role == Qt::UserRole) {
        // What the column sorts by.
        switch (index.column()) {
            // The time sorts by the clock's raw tick count.
            case kTime: return QVariant::fromValue<qint64>(row.finished.time_since_epoch().count());
            case kDuration:
                // Recovered rows have no measured duration and sort as -1, below every real one in
                // ascending order.
                return QVariant::fromValue<qint64>(row.recovered ? -1 : row.duration.count());
            default: break;
        }
    } else if (row.recovered && role == Qt::FontRole) {
        QFont font;
        font.setItalic(true);
        return font;
    } else if (row.recovered && role == Qt::ToolTipRole) {
        return kRecoveredRowTip;
    } else if (role != Qt::DisplayRole) {
        return {};
    }
    return Cell(row, index.column());
}

QVariant StationUnitsModel::Cell(const UnitRow& row, int column) {
    switch (column) {
        case kTime: return TimeText(row.finished);
        case kPort: return PortText(row.device);
        case kSerial: return PrintableText(row.device.serialNumber);
        case kResult: return StateWord(row.result);
        case kDuration:
            if (row.recovered) return QStringLiteral("-");
            // Milliseconds to seconds with one decimal: 12345 ms shows as "12.3 s".
            return QStringLiteral("%1 s").arg(static_cast<double>(row.duration.count()) / 1000.0, 0,
                                              'f', 1);
        case kReason: return PrintableText(row.reason);
        default: return {};
    }
}

QVariant StationUnitsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[kColumns] = {"Time",   "Port",     "Serial",
                                                 "Result", "Duration", "Reason"};
    // A section outside the six columns gets no header text.
    return section >= 0 && section < kColumns ? QString::fromLatin1(kNames[section]) : QVariant();
}

StationUnitsView::StationUnitsView(StationUnitsModel& model, QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("stationUnits"));
    setAccessibleName(QStringLiteral("Units that ended, newest first"));
    sorted = new QSortFilterProxyModel(this);
    sorted->setSourceModel(&model);
    sorted->setSortRole(Qt::UserRole);
    setModel(sorted);
    setSortingEnabled(true);
    sortByColumn(-1, Qt::AscendingOrder);  // the model's own order, newest first
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    verticalHeader()->setVisible(false);
    horizontalHeader()->setStretchLastSection(true);
    // Widths from the font, once: measuring the rows at every unit would cost the window.
    const QFontMetrics metrics = fontMetrics();
    // Sample texts for the first five columns only; the loop stops before kReason, and the reason
    // column stretches as the last section.
    const char* const kWidest[] = {"2026-12-17 22:22:22", "1-10.4.4", "WWWWWWWWWW", "STOPPED",
                                   "000.0 s"};
    for (int column = 0; column < StationUnitsModel::kReason; ++column) {
        horizontalHeader()->resizeSection(
            column, metrics.horizontalAdvance(QString::fromLatin1(kWidest[column])) + 16);
    }
}

QString StationUnitsView::SelectedText() const {
    // Indices come from the proxy, so they use the order on screen. Sorting by row copies them top
    // to bottom, whatever order the rows were selected in.
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& row : rows) {
        QStringList cells;
        for (int column = 0; column < StationUnitsModel::kColumns; ++column) {
            // Display text read through the proxy, so the copy matches the cells, including "-"
            // durations.
            cells << model()->index(row.row(), column).data(Qt::DisplayRole).toString();
        }
        // Every row ends with a newline, the last one too; an empty selection copies an empty
        // string.
        text += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    return text;
}

void StationUnitsView::CopySelection() const {
    QGuiApplication::clipboard()->setText(SelectedText());
}

void StationUnitsView::keyPressEvent(QKeyEvent* event) {
    // The platform's copy shortcut is handled here; every other key goes to the table.
    if (event->matches(QKeySequence::Copy)) {
        CopySelection();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace fwu::qt
