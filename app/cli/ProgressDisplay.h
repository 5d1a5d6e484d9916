// The progress of one download on stdout: a bar redrawn in place on a terminal, a plain line
// per tenth of the way otherwise (logs, pipes), nothing at all when quiet. Main thread only.
#pragma once

#include <chrono>
#include <string>

namespace fwu::cli {

struct ProgressSample {
    int progress = 0;  // 0-10,000, as CDownloader::GetProgress
    int reportsSent = 0;
    int reportCount = 0;
    std::chrono::steady_clock::duration elapsed{};
};

class ProgressDisplay {
public:
    enum class Mode { kNone, kBar, kLines };
    static Mode ModeFor(bool quiet);  // kBar when stdout is a terminal

    explicit ProgressDisplay(Mode mode);

    void Update(const ProgressSample& sample);
    // The final state: a successful download ends at 100 %, a failed one where it stopped.
    void Finish(ProgressSample sample, bool succeeded);

private:
    void DrawBar(const ProgressSample& sample);
    void PrintLine(const ProgressSample& sample);
    static std::string Figures(const ProgressSample& sample);

    Mode mode;
    int lastTenth = -1;
    std::string lastDrawn;
};

}  // namespace fwu::cli
