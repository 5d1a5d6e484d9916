// The key of a unit's record: a UUID, made when the unit starts and written in the log, so that
// the database holds a record once however often it is sent. A row of a log written without
// one gets an id derived from where it stands (station, line number) and what it says, so
// that sending the same log again gives the same ids.
#pragma once

#include <cstddef>
#include <string>

namespace fwu::station {

// A random UUID (version 4), from the system's random source.
std::string NewRecordId();


// A name-based UUID (version 5 layout; SHA-256 in place of SHA-1) over the station, the line
// number and the row's bytes as the log holds them, without its line end.
std::string DerivedRecordId(const std::string& station, std::size_t lineNumber,
                            const std::string& row);

// True for "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in hexadecimal digits.
bool IsRecordId(const std::string& text);

}  // namespace fwu::station
