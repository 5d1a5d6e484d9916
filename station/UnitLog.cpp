#include "UnitLog.h"

#include <algorithm>
#include <fstream>

#include <fmt/chrono.h>
#include <fmt/core.h>

#include <fstream>
#include <string_view>
#include <system_error>

namespace fwu::station {

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

namespace {

// The length of the well-formed UTF-8 sequence of two to four bytes at the start of `text`
// (no overlong form, no surrogate, nothing past U+10FFFF), or 0.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    }
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    // U+0080 to U+009F are control characters too (a terminal takes U+009B as an escape).
    if (lead == 0xC2 && byte(1) <= 0x9F) return 0;
    return length;
}

std::string Escaped(unsigned char byte) { return fmt::format("\\x{:02X}", byte); }

// Printable ASCII and well-formed UTF-8 as they are; every other byte, and the backslash
// that would make its escape ambiguous, as "\xHH".
std::string KeptOrEscaped(std::string_view text) {
    std::string kept;
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.front());
        std::size_t length = 1;
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            kept += text.front();
        } else if (byte >= 0x80 && (length = Utf8SequenceLength(text)) > 0) {
            kept.append(text.substr(0, length));
        } else {
            length = 1;
            kept += Escaped(byte);
        }
        text.remove_prefix(length);
    }
    return kept;
}

}  // namespace

std::string CsvUntrustedField(const std::string& text) {
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) !=
                                              std::string_view::npos;
    std::string field = formula ? "'" : "";
    field += KeptOrEscaped(text);
    return CsvField(field);
}

namespace {

// The file is a regular file (DurableFile has checked), so this never waits; no more than a
// header's length is read of it. A CR before the line end (a log edited on Windows) is not
// part of the header.
std::string FirstLine(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line(256, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<std::size_t>(in.gcount()));
    line.resize(std::min(line.find('\n'), line.size()));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::string IsoUtc(std::chrono::system_clock::time_point time) {
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                       fmt::gmtime(std::chrono::system_clock::to_time_t(time)));
}

std::string_view ResultName(const UnitRecord& record) {
    return record.unfinished ? "unknown" : DownloadCodeName(record.outcome.code);
}

std::string_view ReasonCodeOf(const UnitRecord& record) {
    return record.unfinished ? "unknown" : ReasonCodeName(record.outcome);
}

std::string UnitLogLine(const UnitRecord& record, LogColumns columns) {
    const DownloadOutcome& outcome = record.outcome;
    const DeviceIdentity& device = outcome.device;
    std::string line = fmt::format(
        "{},{},{},{},{},{},{},{},{},{},{},{}", IsoUtc(record.finished),
        CsvUntrustedField(record.file), record.checksum, CsvUntrustedField(device.path),
        CsvUntrustedField(device.usbPort),
        CsvUntrustedField(device.serialNumber), device.kind ? KindName(*device.kind) : "",
        ResultName(record), outcome.reportsSent, outcome.reportsTotal,
        outcome.duration.count(), CsvUntrustedField(outcome.reason));
    if (columns != LogColumns::kWithoutReasonCode) {
        line += "," + std::string(ReasonCodeOf(record));
    }
    if (columns >= LogColumns::kWithoutVersion) {
        line += "," + CsvUntrustedField(record.station) + "," + record.recordId;
    }
    if (columns == LogColumns::kCurrent) line += "," + CsvUntrustedField(record.version);
    return line + "\n";
}

namespace {

// The log holds nothing but the start of a header, which its opening has ended: the header
// was cut short. Read only once the log is known to be a regular file.
bool HoldsTornHeader(const std::filesystem::path& path) {
    const std::string_view header = kUnitLogHeader;
    std::ifstream in(path, std::ios::binary);
    std::string held(header.size(), '\0');
    in.read(held.data(), static_cast<std::streamsize>(held.size()));
    held.resize(static_cast<std::size_t>(in.gcount()));
    return held.size() < header.size() && held.size() > 1 && held.back() == '\n' &&
           header.starts_with(std::string_view(held).substr(0, held.size() - 1));
}

}  // namespace

bool UnitLog::Open(const std::filesystem::path& path, std::string& error) {
    file = std::make_unique<DurableFile>(path);
    if (file->IsOpen() && !file->WasEmpty() && HoldsTornHeader(path)) {
        file.reset();
        std::error_code ignored;
        std::filesystem::resize_file(path, 0, ignored);
        file = std::make_unique<DurableFile>(path);
    }
    if (!file->IsOpen() || (file->WasEmpty() && !file->Append(kUnitLogHeader))) {
        error = file->Error();
        file.reset();
        return false;
    }
    if (!file->WasEmpty() && !TakeHeader(path, error)) {
        file.reset();
        return false;
    }
    return true;
}

// The columns of an existing log are those of its header.
bool UnitLog::TakeHeader(const std::filesystem::path& path, std::string& error) {
    const std::string header = FirstLine(path) + "\n";
    if (header == kUnitLogHeader) {
        columns = LogColumns::kCurrent;
    } else if (header == kUnitLogHeaderWithoutVersion) {
        columns = LogColumns::kWithoutVersion;
    } else if (header == kUnitLogHeaderWithoutRecordId) {
        columns = LogColumns::kWithoutRecordId;
    } else if (header == kUnitLogHeaderWithoutReasonCode) {
        columns = LogColumns::kWithoutReasonCode;
    } else {
        error = "it is not a unit log: its first line is not the log's header";
        return false;
    }
    return true;
}

bool UnitLog::Append(const UnitRecord& record, std::string& error) {
    if (!file) return true;
    if (file->Append(UnitLogLine(record, columns))) return true;
    error = file->Error();
    return false;
}

}  // namespace fwu::station
