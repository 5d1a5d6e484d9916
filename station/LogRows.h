// A unit log read back as records, for sending it to the database. Columns are taken by the
// header's names, so every version of the log reads alike; a row without a record_id gets
// the id derived from the station, its line number and its bytes (RecordId.h).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "RecordRow.h"

namespace fwu::record {

// The log's text fields back as the unit gave them: the leading "'" that guards a formula is
// dropped, and "\xHH" of a control byte or the backslash becomes that byte. Bytes the log
// escaped because they were no UTF-8 (\x80 to \xFF) and NUL stay escaped: the database's
// text holds neither.
std::string UnescapedLogField(const std::string& field);

// The fields of one CSV line (without its line end), quotes undone; false when a quoted
// field is not closed or is followed by more than a comma.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields);

struct LogProblem {
    std::size_t line = 0;
    std::string what;
};

struct LogRead {
    std::vector<RecordRow> rows;
    // Lines that are no unit log row (wrong number of fields, a time or count that does not
    // read), left out and told.
    std::vector<LogProblem> problems;
    // The last line has no line end: a row cut short when the station stopped. Left out.
    bool tornEnd = false;
    // The header has the record_id column.
    bool hasRecordId = false;
    // The header has the version column (a log of this version).
    bool hasVersion = false;
};

// False with `error` (for "PATH: error") when the file cannot be read or is no unit log.
// `station` is the station of rows that do not name one.
bool ReadLogRows(const std::filesystem::path& path, const std::string& station, LogRead& read,
                 std::string& error);

}  // namespace fwu::record
