/*
 * Builds one port's tile and redraws it from a Tile each time Show is called. A StationTile stacks
 * five child widgets (port, unit line, progress bar, state word, reason), and Show rewrites every
 * one of them along with the accessible name. The free helpers make device-supplied text printable
 * and assemble the same facts for a screen reader, so what is read aloud matches what is drawn.
 * The state label picks its own font size on each resize, apart from the layout's size hints.
 */
#include "StationTile.h"

#include <algorithm>

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "DeviceKinds.h"

namespace fwu::qt {

namespace {

// A pair of CSS colour strings that Show puts into the state label's style sheet; they point to
// string literals, so they live for the whole program.
struct StateColours {
    const char* background;
    const char* text;
};

// Saturated enough to tell across a room, and each with a text colour of more than 4.5:1
// contrast on it, so that neither palette changes how a state reads.
StateColours ColoursOf(TileState state) {
    switch (state) {
        case TileState::kWaiting: return {"#e8e8e8", "#202020"};
        case TileState::kFlashing: return {"#1a5fb4", "#ffffff"};
        case TileState::kPassed: return {"#1e7b34", "#ffffff"};
        case TileState::kFailed: return {"#b3261e", "#ffffff"};
        case TileState::kRefused: return {"#ffb000", "#000000"};
        case TileState::kStopped: return {"#4a4a4a", "#ffffff"};
        case TileState::kUnknown: return {"#5e3c99", "#ffffff"};
        case TileState::kSkipped: return {"#a9c4e8", "#000000"};
    }
    // Reached only by a value outside the listed enumerators, which then gets the failed colours.
    return {"#b3261e", "#ffffff"};
}

// An empty serial still shows something: "" gives "serial -" rather than a blank gap.
QString Dash(const std::string& text) {
    return text.empty() ? QStringLiteral("-") : PrintableText(text);
}

// A device of unknown kind gives an empty string, so the unit line and the accessible name end
// without a kind.
QString KindText(const DeviceIdentity& device) {
    return device.kind ? QString::fromUtf8(KindName(*device.kind).data(),
                                           static_cast<qsizetype>(KindName(*device.kind).size()))
                       : QString();
}

QString UnitLine(const Tile& tile) {
    // An empty path means the port has not seen a unit yet, so the serial and kind are left out.
    if (tile.device.path.empty()) return QStringLiteral("no unit yet");
    return QStringLiteral("serial %1   %2")
        .arg(Dash(tile.device.serialNumber), KindText(tile.device));
}

QLabel* NewLabel(QWidget* parent, const char* name, int pointSize, bool bold) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

// The state's words, as large as the room the layout gives them: the larger the tile, the
// farther they read. Its size does not follow its font, so that the layout stays put.
class StateLabel : public QLabel {
public:
    explicit StateLabel(QWidget* parent) : QLabel(parent) {
        // With Ignored the layout sizes the label from the room it has, not from its hint, so the
        // font change in resizeEvent cannot feed back into a new size.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        setMinimumHeight(28);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // "flashing" and "STOPPED" are the widest words, about 5.5 times the font's height.
        const int pixels = std::clamp(std::min(height() * 3 / 4, width() * 2 / 11), 14, 160);
        QFont fitted = font();
        // Skips setFont, and the relayout and repaint that come with it, when the size has not
        // changed.
        if (fitted.pixelSize() == pixels) return;
        fitted.setPixelSize(pixels);
        setFont(fitted);
    }
};

}  // namespace

QString PrintableText(const std::string& text) { return QString::fromStdString(Printable(text)); }

QString StateWord(TileState state) {
    const std::string_view word = TileStateWord(state);
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

QString TileAccessibleName(const Tile& tile) {
    QString name = QStringLiteral("Port %1: %2").arg(PrintableText(tile.key), StateWord(tile.state));
    // The serial and kind are added only once a unit has been seen, as in UnitLine.
    if (!tile.device.path.empty()) {
        name += QStringLiteral(", serial %1, %2")
                    .arg(Dash(tile.device.serialNumber), KindText(tile.device));
    }
    if (!tile.reason.empty()) name += QStringLiteral(", ") + PrintableText(tile.reason);
    return name;
}

StationTile::StationTile(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("stationTile"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // Tab reaches each tile, so a screen reader can read its accessible name.
    setFocusPolicy(Qt::TabFocus);
    setMinimumSize(170, 120);
    port = NewLabel(this, "tilePort", 14, true);
    unit = NewLabel(this, "tileUnit", 10, false);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("tileProgress"));
    bar->setTextVisible(false);
    bar->setFocusPolicy(Qt::NoFocus);
    bar->setMaximumHeight(14);
    state = new StateLabel(this);
    state->setObjectName(QStringLiteral("tileState"));
    state->setTextFormat(Qt::PlainText);
    QFont bold = state->font();
    bold.setBold(true);
    state->setFont(bold);
    state->setAlignment(Qt::AlignCenter);
    state->setAutoFillBackground(true);
    reason = NewLabel(this, "tileReason", 10, false);
    reason->setWordWrap(true);
    reason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The reason wraps, and a reason longer than three lines is clipped by the maximum height.
    reason->setMinimumHeight(reason->fontMetrics().lineSpacing() * 2);
    reason->setMaximumHeight(reason->fontMetrics().lineSpacing() * 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->setSpacing(2);
    layout->addWidget(port);
    layout->addWidget(unit);
    layout->addWidget(bar);
    // Stretch 1 gives the state label all the spare height, which resizeEvent turns into font
    // size.
    layout->addWidget(state, 1);
    layout->addWidget(reason);
}

void StationTile::Show(const Tile& tile) {
    port->setText(QStringLiteral("Port %1").arg(PrintableText(tile.key)));
    unit->setText(UnitLine(tile));
    // A total of 0 would give a 0..0 range, which QProgressBar draws as a busy indicator; raising
    // the maximum to 1 shows an empty bar instead.
    bar->setRange(0, std::max(tile.reportsTotal, 1));
    bar->setValue(tile.state == TileState::kWaiting ? 0 : tile.reportsSent);
    const StateColours colours = ColoursOf(tile.state);
    state->setText(StateWord(tile.state));
    state->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; }")
                             .arg(QLatin1String(colours.background), QLatin1String(colours.text)));
    reason->setText(PrintableText(tile.reason));
    // When hidden, the reason's space goes to the state label.
    reason->setVisible(!tile.reason.empty());
    setAccessibleName(TileAccessibleName(tile));
}

QString StationTile::StateText() const {
    return state->text();
}
QString StationTile::ReasonText() const {
    return reason->text();
}

}  // namespace fwu::qt
