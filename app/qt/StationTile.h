// One tile of the station window: the port, the unit's serial number and kind, a live
// progress bar, the state in large words on a colour of its own (the same in light and dark
// palettes, each with a text colour that reads on it) and the reason when the unit did not
// pass. Takes focus with Tab, and tells a screen reader all of it in its accessible name.
#pragma once

#include <optional>

#include <QFrame>
#include <QString>

#include "StationBoard.h"

class QLabel;
class QProgressBar;

namespace fwu::qt {

class StationTile : public QFrame {
    Q_OBJECT
public:
    explicit StationTile(QWidget* parent = nullptr);

    void Show(const Tile& tile);
    QString StateText() const;
    QString ReasonText() const;

private:
    QLabel* port = nullptr;
    QLabel* unit = nullptr;
    QProgressBar* bar = nullptr;
    QLabel* state = nullptr;
    QLabel* reason = nullptr;
    std::optional<TileState> shownState;  // restyling on every poll would cost the window
};

// Text a device or the system supplied, as Printable makes it safe to show.
QString PrintableText(const std::string& text);
// TileStateWord as a QString.
QString StateWord(TileState state);

// "Port 1-2.3: PASSED, serial SIM3, Block64", what a screen reader says of a tile.
QString TileAccessibleName(const Tile& tile);

}  // namespace fwu::qt
