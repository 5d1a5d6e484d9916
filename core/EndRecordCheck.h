// A step of the download flow: an Intel HEX file that ends without its end-of-file record
// may be a copy or a download cut short, so its image is never flashed (it still loads, and
// its checksum and conversion work).
#pragma once

#include <optional>

#include "DownloadFlow.h"
#include "FileReport.h"

namespace fwu {

// The outcome that refuses the download (kNoEndRecord, its reason from DownloadMessages),
// or nothing when the file may be flashed.
std::optional<DownloadOutcome> RefuseFileWithoutEndRecord(const FileReport& loaded);

}  // namespace fwu
