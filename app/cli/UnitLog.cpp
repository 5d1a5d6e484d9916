/*
 * Turns each unit record into one CSV line appended to a durable file, which gets a header line
 * only when it starts empty. Text that comes from devices is defused and made printable before it
 * is quoted.
 */
#include "UnitLog.h"

#include <fmt/chrono.h>
#include <fmt/core.h>

namespace fwu::cli {

std::string CsvField(const std::string& text) {
    // A field is quoted only if it contains a comma, quote, CR or LF, and an inner quote is
    // doubled: a"b,c becomes "a""b,c".
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string CsvUntrustedField(const std::string& text) {
    // A field that starts with =, +, -, @, tab or CR gets a leading apostrophe, so that a
    // spreadsheet does not read it as a formula: "=1+1" becomes "'=1+1".
    const bool formula = !text.empty() && std::string_view("=+-@\t\r").find(text.front()) !=
                                              std::string_view::npos;
    std::string field = formula ? "'" : "";
    field += Printable(text);
    return CsvField(field);
}

std::string IsoUtc(std::chrono::system_clock::time_point time) {
    return fmt::format("{:%Y-%m-%dT%H:%M:%SZ}",
                       fmt::gmtime(std::chrono::system_clock::to_time_t(time)));
}

std::string UnitLogLine(const UnitRecord& record) {
    const DownloadOutcome& outcome = record.outcome;
    const DeviceIdentity& device = outcome.device;
    // The file name and the device-given text are quoted, while the checksum, kind, code, counts
    // and duration in milliseconds are written as they are.
    return fmt::format("{},{},{},{},{},{},{},{},{},{},{},{}\n", IsoUtc(record.finished),
                       CsvField(record.file), record.checksum, CsvUntrustedField(device.path),
                       CsvUntrustedField(device.usbPort), CsvUntrustedField(device.serialNumber),
                       device.kind ? KindName(*device.kind) : "", DownloadCodeName(outcome.code),
                       outcome.reportsSent, outcome.reportsTotal, outcome.duration.count(),
                       CsvUntrustedField(outcome.reason));
}

bool UnitLog::Open(const std::filesystem::path& path, std::string& error) {
    file = std::make_unique<DurableFile>(path);
    // The header is written only to a file that was empty. If opening or writing the header fails,
    // the file is dropped and later Append calls write nothing.
    if (!file->IsOpen() || (file->WasEmpty() && !file->Append(kUnitLogHeader))) {
        error = file->Error();
        file.reset();
        return false;
    }
    return true;
}

bool UnitLog::Append(const UnitRecord& record, std::string& error) {
    // With no open log, an append counts as a success.
    if (!file) return true;
    if (file->Append(UnitLogLine(record))) return true;
    error = file->Error();
    return false;
}

}  // namespace fwu::cli
