/*
 * Reads a unit log back into RecordRows. The first line is the header: its names map to column
 * indexes and must include every kRequired name. Each later line is split as CSV, checked for
 * field count, time and counts, and its text fields unescaped. A line that fails becomes a
 * LogProblem with its file line number, and a last line without a line end is set aside as torn.
 */
#include "LogRows.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <system_error>

#include <fmt/core.h>

#include "RecordId.h"

namespace fwu::record {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The byte of "\xHH" at `text`, when it is one the log escapes and the database can hold.
std::optional<char> EscapedByte(std::string_view text) {
    // Needs all four characters: "\x5C" gives a backslash, while "\x00", "\xE9" or "\x5" give
    // nullopt, so the caller keeps those characters as they are.
    if (text.size() < 4 || text[0] != '\\' || text[1] != 'x') return std::nullopt;
    const int high = HexDigit(text[2]), low = HexDigit(text[3]);
    if (high < 0 || low < 0) return std::nullopt;
    const int byte = high * 16 + low;
    if (byte == 0 || byte >= 0x80) return std::nullopt;
    return static_cast<char>(byte);
}

// True for a "'" followed by =, +, -, @ or an escaped tab or CR: "'=SUM" is guarded, "'abc" and a
// lone "'" are not.
bool GuardsFormula(std::string_view field) {
    if (field.size() < 2 || field[0] != '\'') return false;
    const std::string_view rest = field.substr(1);
    return std::string_view("=+-@").find(rest[0]) != std::string_view::npos ||
           rest.starts_with("\\x09") || rest.starts_with("\\x0D");
}

}  // namespace

// Drops the guard quote, then copies byte by byte, turning each readable escape into its byte:
// "a\x5Cb" becomes a, backslash, b.
std::string UnescapedLogField(const std::string& field) {
    std::string_view text = field;
    if (GuardsFormula(text)) text.remove_prefix(1);
    std::string plain;
    while (!text.empty()) {
        if (const std::optional<char> byte = EscapedByte(text)) {
            plain += *byte;
            text.remove_prefix(4);
        } else {
            plain += text.front();
            text.remove_prefix(1);
        }
    }
    return plain;
}

// Starts with one empty field, so an empty line gives one empty field. A quote opens a quoted
// field only at the field's start, and elsewhere it is plain text; inside quotes "" is one quote.
// Example: a,"b,""c""",d gives a | b,"c" | d.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields) {
    fields.assign(1, std::string());
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (quoted && c == '"') {
            quoted = false;
            // After a closing quote only a comma or the line's end may follow.
            if (i + 1 < line.size() && line[i + 1] != ',') return false;
        } else if (!quoted && c == '"' && fields.back().empty()) {
            quoted = true;
        } else if (!quoted && c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return !quoted;
}

namespace {

// Columns every log must have; record_id, reason_code, station and version are read only when the
// header has them.
constexpr std::string_view kRequired[] = {"time", "file", "checksum", "path", "port", "serial",
                                          "kind", "result", "reports_sent", "reports_total",
                                          "duration_ms", "reason"};

using Columns = std::map<std::string, std::size_t, std::less<>>;

// Each 'd' must be a digit and every other character must match exactly; only the shape is
// checked, not the values.
bool IsTime(const std::string& text) {
    constexpr std::string_view form = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != form.size()) return false;
    for (std::size_t i = 0; i < form.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (form[i] == 'd' ? !digit : text[i] != form[i]) return false;
    }
    return true;
}

// One to twelve decimal digits, with no sign or spaces.
bool IsCount(const std::string& text) {
    return !text.empty() && text.size() <= 12 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// Keeps references to the header's columns and the default station, which must outlive it;
// `fields` is reused for every row.
class RowReader {
public:
    RowReader(const Columns& names, const std::string& defaultStation)
        : columns(names), station(defaultStation) {}

    // Empty when the row is good, else what is wrong with it.
    std::string Read(const std::string& line, std::size_t number, RecordRow& row) {
        if (!SplitCsvLine(line, fields)) return "a quoted field is not closed";
        // Equal counts keep every index from the header inside `fields`, which Field and Optional
        // rely on.
        if (fields.size() != columns.size()) {
            return fmt::format("{} fields where the header names {}", fields.size(),
                               columns.size());
        }
        row.time = Field("time");
        if (!IsTime(row.time)) return "its time is not of the form 2026-01-31T12:00:00Z";
        row.reportsSent = Field("reports_sent");
        row.reportsTotal = Field("reports_total");
        row.durationMs = Field("duration_ms");
        if (!IsCount(row.reportsSent) || !IsCount(row.reportsTotal) || !IsCount(row.durationMs)) {
            return "a count (reports_sent, reports_total, duration_ms) is not a number";
        }
        TakeText(row);
        const std::string id = Optional("record_id").value_or("");
        // TakeText has to run first, since the derived id uses the row's station; a record_id
        // column that is missing, empty or ill-formed gets the id derived from the station, the
        // line number and the line without its CR.
        row.recordId = station::IsRecordId(id) ? id : station::DerivedRecordId(row.station, number, line);
        return {};
    }

private:
    // time, checksum, kind and result are kept as written; the others are unescaped. An empty
    // reason_code becomes nullopt, and an empty station takes the default.
    void TakeText(RecordRow& row) const {
        row.file = UnescapedLogField(Field("file"));
        row.checksum = Field("checksum");
        row.path = UnescapedLogField(Field("path"));
        row.port = UnescapedLogField(Field("port"));
        row.serial = UnescapedLogField(Field("serial"));
        row.kind = Field("kind");
        row.result = Field("result");
        row.reason = UnescapedLogField(Field("reason"));
        row.reasonCode = Optional("reason_code");
        if (row.reasonCode && row.reasonCode->empty()) row.reasonCode.reset();
        const std::string named = UnescapedLogField(Optional("station").value_or(""));
        row.station = named.empty() ? station : named;
        const std::string version = UnescapedLogField(Optional("version").value_or(""));
        if (!version.empty()) row.signedVersion = version;
    }

    // Only for kRequired names, which ReadHeader has made sure are present; any other name would
    // dereference end().
    const std::string& Field(std::string_view name) const {
        return fields[columns.find(name)->second];
    }
    std::optional<std::string> Optional(std::string_view name) const {
        const auto found = columns.find(name);
        if (found == columns.end()) return std::nullopt;
        return fields[found->second];
    }

    const Columns& columns;
    const std::string& station;
    std::vector<std::string> fields;
};

// A repeated column name makes the map smaller than the name list and so fails the header.
bool ReadHeader(const std::string& line, Columns& columns) {
    std::vector<std::string> names;
    if (!SplitCsvLine(line, names)) return false;
    for (std::size_t i = 0; i < names.size(); ++i) columns.emplace(names[i], i);
    return columns.size() == names.size() &&
           std::all_of(std::begin(kRequired), std::end(kRequired),
                       [&](std::string_view name) { return columns.contains(name); });
}

// Drops the CR of a CRLF line end.
void TakeLine(std::string& line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

bool ReadLogRows(const std::filesystem::path& path, const std::string& station, LogRead& read,
                 std::string& error) {
    std::error_code status;
    if (!std::filesystem::is_regular_file(path, status)) {
        // A set error_code (for example, a missing file) gives the system's message; a file that
        // exists but is not regular gives the fixed text.
        error = status ? status.message() : "not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::string line;
    Columns columns;
    if (!in || !std::getline(in, line)) {
        error = in ? "it cannot be read" : "it is empty";
        return false;
    }
    TakeLine(line);
    if (!ReadHeader(line, columns)) {
        error = "it is not a unit log: its first line is not the log's header";
        return false;
    }
    read.hasRecordId = columns.contains("record_id");
    read.hasVersion = columns.contains("version");
    RowReader reader(columns, station);
    for (std::size_t number = 2; std::getline(in, line); ++number) {
        // getline sets eof on a successful read only when the line had no '\n': for "h\nr1\nr2"
        // the row r2 is torn and left out, while "h\nr1\n" ends the loop on a failed read.
        if (in.eof()) {
            read.tornEnd = true;
            break;
        }
        TakeLine(line);
        RecordRow row;
        if (std::string what = reader.Read(line, number, row); !what.empty()) {
            read.problems.push_back({number, std::move(what)});
        } else {
            read.rows.push_back(std::move(row));
        }
    }
    return true;
}

}  // namespace fwu::record
