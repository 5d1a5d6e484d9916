// A step of the download flow: only a HEX file that was read whole is flashed. The reader
// reads on as it always has (its image still loads, and its checksum and conversion work),
// but a reading that ended anywhere but at the end-of-file record (a record of another
// type, or the lines running out as in a copy or a download cut short), or that met a wrong
// record checksum, may hold a partial or damaged image: it is never flashed.
#pragma once

#include <optional>
#include <string>

#include "DownloadFlow.h"
#include "FileReport.h"

namespace fwu {

// Why the load in `loaded` was not read whole, naming the file and the line ("fw.hex: line
// 101: record type 08 ends the reading before the end-of-file record"); nothing for a raw
// file or a HEX file read to its end-of-file record with every checksum right.
std::optional<std::string> NotReadWholeText(const FileReport& loaded);

// The outcome that refuses the download (kNoEndRecord when the reading ended early,
// kBadChecksum, with the reason above), or nothing when the file may be flashed.
std::optional<DownloadOutcome> RefuseFileNotReadWhole(const FileReport& loaded);

}  // namespace fwu
