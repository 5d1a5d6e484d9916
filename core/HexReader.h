// The Intel HEX reader: fills a fresh image from the data records of a HEX text.
//
// Lines end with LF, CR LF or a lone CR. A line is a record when it starts with ':' and has
// at least 11 characters; other lines are skipped. Hex digits of either case are read; any other
// character reads as 0. Data records (type 00) are stored at their address, offset by the
// last extended segment (02) or linear (04) address record; bytes outside 0x0000-0x3FFF are
// dropped. Start address records (03, 05) are skipped. End of file (01) and any type above 05
// end the reading. Record checksums are counted when wrong, never enforced. A record line
// that ends before its byte count says, or an address record without exactly 2 data bytes,
// fails the whole read; so does a text without any record line. A text that ends without an
// end-of-file record still loads, and its report says so (endRecordMissing, lastLine). Only the first 520
// characters of a line can matter (255 data bytes), so memory stays bounded on any input.
#pragma once

#include <filesystem>
#include <istream>
#include <string>

#include "FileReport.h"
#include "FirmwareImage.h"

namespace fwu {

// Reads `in` into `out` (filled with 0xFF first). `name` prefixes messages.
// `out` is only meaningful when the report is ok.
FileReport ReadHex(std::istream& in, const std::string& name, Image& out);

// Opens `path` and reads it as above.
FileReport ReadHexFile(const std::filesystem::path& path, Image& out);

}  // namespace fwu
