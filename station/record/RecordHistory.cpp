#include "RecordHistory.h"

namespace fwu::record {

namespace {

// What a unit waits at most before it goes by the log alone: libpq's least connect timeout,
// and as long again for the question.
constexpr Timeouts kHistoryTimeouts{2, std::chrono::milliseconds(2000)};

constexpr const char* kOkFlashes =
    "SELECT checksum, signed_version FROM firmware_update.unit_records "
    "WHERE serial = $1 AND result = 'ok'";

}  // namespace

RecordHistory::RecordHistory(std::string conninfo_) : conninfo(std::move(conninfo_)) {}

RecordHistory::~RecordHistory() = default;

std::optional<std::vector<station::PastFlash>> RecordHistory::OkFlashesOf(
    const std::string& serial) {
    std::lock_guard lock(mutex);
    if ((!database || database->Broken()) &&
        !Database::Connect(conninfo, kHistoryTimeouts, database).ok()) {
        database.reset();
        return std::nullopt;
    }
    DbRows rows;
    if (!database->Run(kOkFlashes, {serial.c_str()}, &rows).ok()) {
        database.reset();
        return std::nullopt;
    }
    std::vector<station::PastFlash> past;
    for (const auto& row : rows.rows) {
        past.push_back({row.at(0).value_or(""), row.at(1).value_or("")});
    }
    return past;
}

}  // namespace fwu::record
