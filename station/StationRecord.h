// The record at a station (--record CONNINFO): every unit the log takes goes on to the line's
// database, by a worker beside the station that never slows it. The rules every program gets
// from here: a record needs a log, which stays the first and durable copy; a CONNINFO with a
// password in it is refused; a log begun before the record_id column is refused (its rows go
// in with `record push`); the log's rows from earlier runs are sent first; only logged units
// are sent; a unit an earlier run left unfinished (its journal note's row) holds none of this
// run's file SHA-256, signature, tool or host, since this run did not flash it; at the end
// the station waits at most kRecordGrace for the rest, and what is still not sent waits in
// the log for the next start.
//
// Built over libpq where the build has a database client (fwu_record), else every CONNINFO
// is refused with kNoClient (fwu_station_record is the one or the other).
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "Downloader.h"
#include "RecordSink.h"

namespace fwu::station {

constexpr std::chrono::seconds kRecordGrace{5};

struct RecordSettings {
    std::string conninfo;           // as libpq takes it; empty: no record
    std::filesystem::path logPath;  // the station's log; empty: none
    std::string stationName;        // of the log's rows that name none
};

enum class RecordRefusal {
    kNone,       // `record` is made (or none was asked for)
    kNoClient,   // this build has no database client
    kNoLog,      // a record needs a log
    kConnInfo,   // `problem` says why (a password in it, or it does not read)
    kOlderLog,   // the log was begun before the station and record_id columns
};

struct RecordOpening {
    RecordRefusal refusal = RecordRefusal::kNone;
    std::string problem;  // kConnInfo: what to do, naming the password file; no CONNINFO text
    std::unique_ptr<RecordSink> record;  // null without a CONNINFO or when refused
};

// `loaded` holds the file the station flashes (the SHA-256 of the bytes it loaded and their
// signature go into each record); it must outlive the record. A log that cannot be read is
// no refusal here: the station refuses it in its own words.
RecordOpening OpenStationRecord(const RecordSettings& settings, const CDownloader& loaded);

}  // namespace fwu::station
