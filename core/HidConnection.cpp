/*
 * Supplies the default WriteRun: each report the run frames is written through Write with the same
 * timeout, and the run is told once it is written.
 */
#include <utility>

#include "HidTransport.h"

namespace fwu {

RunResult HidConnection::WriteRun(ReportRun& run, std::chrono::milliseconds timeout) {
    RunResult result;
    result.failure = WriteResult::Ok();
    for (int index = 0; index < run.Count(); ++index) {
        const std::span<const std::uint8_t> report = run.Next(index);
        // An empty report ends the run early, and failure stays Ok.
        if (report.empty()) {
            result.stopped = true;
            return result;
        }
        WriteResult written = Write(report, timeout);
        if (!written.ok) {
            result.failure = std::move(written);
            return result;
        }
        ++result.written;
        run.Written(index);
    }
    return result;
}

}  // namespace fwu
