// How long the thread it lives on went without serving its events: a timer that fires every
// `period` and keeps the longest time between two of its firings. A gap much longer than the
// period is a stall of the event loop (the window did not redraw or answer for that long).
#pragma once

#include <chrono>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace fwu::qt {

class GapRecorder : public QObject {
    Q_OBJECT
public:
    explicit GapRecorder(std::chrono::milliseconds period = std::chrono::milliseconds(10),
                         QObject* parent = nullptr);

    void Start();
    void Stop();
    std::chrono::milliseconds Largest() const { return largest; }
    int Ticks() const { return ticks; }

private:
    void Tick();

    QTimer timer;
    QElapsedTimer sinceLast;
    std::chrono::milliseconds largest{0};
    int ticks = 0;
};

}  // namespace fwu::qt
