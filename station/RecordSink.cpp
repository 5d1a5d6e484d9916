/*
 * Turns a RecordState into the short text that views show.
 */
#include "RecordSink.h"

namespace fwu::station {

std::string RecordStateText(const RecordState& state) {
    // Example: 3 waiting and not answering give "database unreachable: 3 waiting".
    if (state.waiting == 0) return "sent";
    const std::string waiting = std::to_string(state.waiting) + " waiting";
    return state.answering ? "sending: " + waiting : "database unreachable: " + waiting;
}

}  // namespace fwu::station
