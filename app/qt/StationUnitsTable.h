// The station window's table of the units that ended last (time, port, serial, result,
// duration, reason), newest first until the user sorts it by a column; Ctrl+C copies the
// selected rows as text, one line a row, the columns separated by tabs. The rows of units an
// earlier run left unfinished (UNKNOWN) are in italics, with a tooltip that says so.
#pragma once

#include <QAbstractTableModel>
#include <QTableView>

#include "StationBoard.h"

class QSortFilterProxyModel;

namespace fwu::qt {

class StationUnitsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kTime, kPort, kSerial, kResult, kDuration, kReason, kColumns };

    // `board` must outlive the model.
    explicit StationUnitsModel(const StationBoard& board, QObject* parent = nullptr);

    // After the board has taken an ended unit, once for each.
    void Refresh();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static QVariant Cell(const UnitRow& row, int column);

    const StationBoard& board;
    int shown = 0;
};

class StationUnitsView : public QTableView {
    Q_OBJECT
public:
    explicit StationUnitsView(StationUnitsModel& model, QWidget* parent = nullptr);

    // The selected rows as Ctrl+C puts them on the clipboard.
    QString SelectedText() const;
    void CopySelection() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSortFilterProxyModel* sorted = nullptr;
};

}  // namespace fwu::qt
