/*
 * Measures event-loop stalls: Start resets the record and runs a precise timer, each Tick keeps
 * the largest time since the previous tick, and Stop takes a final measurement.
 */
#include "GapRecorder.h"

#include <algorithm>

namespace fwu::qt {

GapRecorder::GapRecorder(std::chrono::milliseconds period, QObject* parent) : QObject(parent) {
    timer.setInterval(period);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, this, &GapRecorder::Tick);
}

void GapRecorder::Start() {
    largest = std::chrono::milliseconds(0);
    ticks = 0;
    sinceLast.start();
    timer.start();
}

void GapRecorder::Stop() {
    timer.stop();
    Tick();
}

void GapRecorder::Tick() {
    largest = std::max(largest, std::chrono::milliseconds(sinceLast.restart()));
    ++ticks;
}

}  // namespace fwu::qt
