#include "RecordHistory.h"

namespace fwu::record {

namespace {

// What a unit waits at most before it goes by the log alone: libpq's least connect timeout,
// and as long again for the question.
constexpr Timeouts kHistoryTimeouts{2, std::chrono::milliseconds(2000)};

// How long a database that did not answer is not asked again.
constexpr std::chrono::seconds kAskAgainAfter{10};

constexpr const char* kOkFlashes =
    "SELECT checksum, signed_version FROM firmware_update.unit_records "
    "WHERE serial = $1 AND result = 'ok'";

}  // namespace

RecordHistory::RecordHistory(std::string conninfo_) : conninfo(std::move(conninfo_)) {}

RecordHistory::~RecordHistory() = default;

bool RecordHistory::Ask(const std::string& serial, DbRows& rows) {
    if ((!database || database->Broken()) &&
        !Database::Connect(conninfo, kHistoryTimeouts, database).ok()) {
        return false;
    }
    return database->Run(kOkFlashes, {serial.c_str()}, &rows).ok();
}

std::optional<std::vector<station::PastFlash>> RecordHistory::OkFlashesOf(
    const std::string& serial) {
    std::lock_guard lock(mutex);
    if (failedAt && std::chrono::steady_clock::now() - *failedAt < kAskAgainAfter) {
        return std::nullopt;
    }
    DbRows rows;
    if (!Ask(serial, rows)) {
        database.reset();
        failedAt = std::chrono::steady_clock::now();
        return std::nullopt;
    }
    failedAt.reset();
    std::vector<station::PastFlash> past;
    for (const auto& row : rows.rows) {
        past.push_back({row.at(0).value_or(""), row.at(1).value_or("")});
    }
    return past;
}

}  // namespace fwu::record
