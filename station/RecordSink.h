// Where the station sends each unit it has logged, beyond the log: the line's database, by a
// worker of its own (StationRecord.h). The station feeds it; views read its state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "UnitLog.h"
#include "UnitTriage.h"

namespace fwu::station {

struct RecordState {
    std::size_t waiting = 0;  // rows in the log that the database has not taken yet
    std::size_t sent = 0;     // rows it took since the station started
    bool answering = false;   // the last attempt reached it
    std::string lastError;    // why it did not, for people; empty once it answers
};

// What a view says of the record: "sent" when nothing waits, "sending: N waiting" while the
// database answers, "database unreachable: N waiting" while it does not.
std::string RecordStateText(const RecordState& state);

class RecordSink {
public:
    virtual ~RecordSink() = default;

    // A unit that the log took. The station's thread; never waits for the database.
    virtual void Add(const UnitRecord& record) = 0;
    // Any thread, at once.
    virtual RecordState State() const = 0;
    // Once the station's units have ended: waits a little for what is not sent yet (never
    // longer than the sink's grace), then lets its worker go. True in `leftRunning` when the
    // worker was left inside a library call: the process must then end without destructors.
    virtual RecordState Finish(bool& leftRunning) = 0;
    // The database's "ok" records of `serial`, from any station; nullopt when it does not
    // answer within a short deadline. A unit's thread, before the unit is opened.
    virtual std::optional<std::vector<PastFlash>> OkFlashesOf(const std::string&) {
        return std::nullopt;
    }
};

}  // namespace fwu::station
