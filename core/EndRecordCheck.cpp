/*
 * Turns a FileReport into a refusal to flash when its HEX reading did not end properly.
 * NotReadWholeText checks three cases in a fixed order and names only the first that holds.
 * RefuseFileNotReadWhole picks its code from the same tests, so the code and the text agree.
 */
#include "EndRecordCheck.h"

#include <cstdio>

#include "DownloadMessages.h"

namespace fwu {

namespace {

std::string TypeText(int type) {
    char text[8];
    // Only the low byte is printed, as two upper-case digits: type 8 gives "08".
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(type) & 0xFFu);
    return text;
}

// Only a non-negative type other than 1, the end-of-file record's type, counts as ending early.
bool EndedEarly(const FileReport& loaded) { return loaded.endType >= 0 && loaded.endType != 1; }

std::string EndedEarlyText(const FileReport& loaded) {
    return loaded.name + ": line " + std::to_string(loaded.endLine) + ": record type " +
           TypeText(loaded.endType) + " ends the reading before the end-of-file record";
}

std::string BadChecksumText(const FileReport& loaded) {
    // Three bad records give "(and 2 more records)", two give "(and 1 more record)", and one adds
    // nothing.
    const long more = loaded.badChecksumRecords - 1;
    std::string text = loaded.name + ": line " + std::to_string(loaded.badChecksumLines.front()) +
                       ": the record's checksum is wrong";
    if (more > 0) text += " (and " + std::to_string(more) + " more record" + (more == 1 ? ")" : "s)");
    return text;
}

}  // namespace

std::optional<std::string> NotReadWholeText(const FileReport& loaded) {
    if (EndedEarly(loaded)) return EndedEarlyText(loaded);
    if (loaded.endRecordMissing) return NoEndRecordText(loaded);
    if (loaded.badChecksumRecords > 0 && !loaded.badChecksumLines.empty()) {
        return BadChecksumText(loaded);
    }
    return std::nullopt;
}

std::optional<DownloadOutcome> RefuseFileNotReadWhole(const FileReport& loaded) {
    const std::optional<std::string> why = NotReadWholeText(loaded);
    if (!why) return std::nullopt;
    DownloadOutcome outcome;
    outcome.code = EndedEarly(loaded) || loaded.endRecordMissing ? DownloadCode::kNoEndRecord
                                                                 : DownloadCode::kBadChecksum;
    outcome.reason = *why + "; nothing was flashed";
    return outcome;
}

}  // namespace fwu
