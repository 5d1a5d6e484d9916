// The line's database as a history of units, for UnitTriage: the "ok" records of a serial
// number, whichever station made them. Asked from the units' own threads before they are
// opened, so it answers within a short deadline or not at all: a station never waits long
// for a database that does not answer, and then goes by its log alone.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Database.h"
#include "UnitTriage.h"

namespace fwu::record {

class RecordHistory {
public:
    explicit RecordHistory(std::string conninfo);
    ~RecordHistory();

    // Any thread (one at a time asks the database); nullopt when it does not answer, or
    // the schema is missing, and for a while after that without asking again: units that
    // arrive together must not each wait out the deadline in turn.
    std::optional<std::vector<station::PastFlash>> OkFlashesOf(const std::string& serial);

private:
    bool Ask(const std::string& serial, DbRows& rows);  // under the lock

    const std::string conninfo;
    std::mutex mutex;
    std::unique_ptr<Database> database;  // connected at the first question, again after a loss
    std::optional<std::chrono::steady_clock::time_point> failedAt;  // the last question's
};

}  // namespace fwu::record
