/*
 * Keeps the log's "ok" flashes by serial number: Read loads those of the rows the log already
 * holds, Add takes each unit the station logs after, and OkFlashesOf hands them out; one mutex
 * guards the map, so any thread may call each.
 */
#include "UnitHistory.h"

#include "LogRows.h"

namespace fwu::station {

bool LogHistory::Read(const std::filesystem::path& path, std::string& error) {
    record::LogRead read;
    if (!record::ReadLogRows(path, {}, read, error)) return false;
    std::lock_guard lock(mutex);
    for (const record::RecordRow& row : read.rows) {
        if (row.result != DownloadCodeName(DownloadCode::kSent) || row.serial.empty()) continue;
        // A row with no signed version is kept with an empty version.
        flashes[row.serial].push_back({row.checksum, row.signedVersion.value_or("")});
    }
    return true;
}

void LogHistory::Add(const UnitRecord& record) {
    const std::string& serial = record.outcome.device.serialNumber;
    // An unfinished unit is logged as "unknown", so it never counts as a flash, whatever code its
    // outcome holds.
    if (record.unfinished || record.outcome.code != DownloadCode::kSent || serial.empty()) return;
    std::lock_guard lock(mutex);
    flashes[serial].push_back({record.checksum, record.version});
}

std::vector<PastFlash> LogHistory::OkFlashesOf(const std::string& serial) const {
    std::lock_guard lock(mutex);
    const auto found = flashes.find(serial);
    // A copy, so the caller reads it with the lock released.
    return found == flashes.end() ? std::vector<PastFlash>{} : found->second;
}

}  // namespace fwu::station
