#include "ProgressDisplay.h"

#include <algorithm>
#include <cstdio>

#include <fmt/core.h>

#include "Messages.h"
#include "Platform.h"

namespace fwu::cli {

namespace {

constexpr int kScale = 10'000;

double Seconds(std::chrono::steady_clock::duration elapsed) {
    return std::chrono::duration<double>(elapsed).count();
}

}  // namespace

ProgressDisplay::Mode ProgressDisplay::ModeFor(bool quiet) {
    if (quiet) return Mode::kNone;
    return StdoutIsTerminal() ? Mode::kBar : Mode::kLines;
}

ProgressDisplay::ProgressDisplay(Mode mode_) : mode(mode_) {}

std::string ProgressDisplay::Figures(const ProgressSample& sample) {
    // Fixed widths, so the bar in front keeps its length while the numbers grow.
    const std::size_t countWidth = std::to_string(sample.reportCount).size();
    return fmt::format("{:3}%  {:>{}}/{} reports  {:5.1f} s", sample.progress / 100,
                       sample.reportsSent, countWidth, sample.reportCount, Seconds(sample.elapsed));
}

void ProgressDisplay::DrawBar(const ProgressSample& sample) {
    const std::string figures = Figures(sample);
    // Never reach the last column: a terminal would wrap there and break the redraw.
    const int room = std::min(TerminalColumns() - 1, 100) - static_cast<int>(figures.size()) - 3;
    std::string line;
    if (room >= 10) {
        const int filled =
            static_cast<int>(static_cast<long long>(room) * sample.progress / kScale);
        line += '[';
        line.append(static_cast<std::size_t>(filled), '#');
        line.append(static_cast<std::size_t>(room - filled), '.');
        line += "] ";
    }
    line += figures;
    if (line == lastDrawn) return;
    // Blanks over whatever a longer line before left behind.
    const std::size_t blanks = lastDrawn.size() > line.size() ? lastDrawn.size() - line.size() : 0;
    PrintOut(fmt::format("\r{}{}", line, std::string(blanks, ' ')));
    lastDrawn = std::move(line);
}

void ProgressDisplay::Update(const ProgressSample& sample) {
    if (mode == Mode::kBar) {
        DrawBar(sample);
    } else if (mode == Mode::kLines && sample.progress / 1000 != lastTenth) {
        PrintLine(sample);
    }
}

void ProgressDisplay::PrintLine(const ProgressSample& sample) {
    lastTenth = sample.progress / 1000;
    std::string line = Figures(sample);
    if (line == lastDrawn) return;
    PrintOut(line + "\n");
    lastDrawn = std::move(line);
}

void ProgressDisplay::Finish(ProgressSample sample, bool succeeded) {
    // The engine fills the bar after a failed report too (as the dialog does); show where
    // the download really stopped instead.
    if (!succeeded && sample.reportCount > 0) {
        sample.progress = static_cast<int>(static_cast<long long>(sample.reportsSent) * kScale /
                                           sample.reportCount);
    }
    if (mode == Mode::kBar) {
        DrawBar(sample);
        PrintOut("\n");
    } else if (mode == Mode::kLines) {
        PrintLine(sample);  // the time taken, at least, has moved on
    }
    std::fflush(stdout);
}

}  // namespace fwu::cli
