// What a station knows of the units it has flashed, for UnitTriage: the "ok" records of each
// serial number. The station's own log answers always; the line's database, when it answers,
// adds what other stations recorded (RecordSink::OkFlashesOf).
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "UnitLog.h"
#include "UnitTriage.h"

namespace fwu::station {

// The log's "ok" rows by serial number: those it held when it was read, and each the station
// has added since. Rows that do not read (a row torn by a power cut, whose unit the start
// journal gives back as unknown) are no record. Any thread.
class LogHistory {
public:
    // Reads the log at `path`; false with `error` when it cannot be read.
    bool Read(const std::filesystem::path& path, std::string& error);
    void Add(const UnitRecord& record);
    std::vector<PastFlash> OkFlashesOf(const std::string& serial) const;

private:
    mutable std::mutex mutex;
    std::map<std::string, std::vector<PastFlash>> flashes;
};

}  // namespace fwu::station
