// What a load or save of a firmware file did, in terms a person can read.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fwu {

enum class FileResult {
    kOk,
    kCannotOpen,      // the file could not be opened or created
    kReadError,       // opened, but reading failed
    kWriteError,      // created, but writing failed
    kNotHex,          // no line that could be a record at all
    kRecordTooShort,  // a data record line ends before its byte count says
    kBadRecord,       // an extended address record whose byte count is not 2
    kWrongForm,       // not to be read in the form asked for (FileForm.h: FormRefusal)
};

struct FileReport {
    FileResult result = FileResult::kOk;
    // Whole message, prefixed with the file name (and line number where there is one), e.g.
    // "firmware.hex:12: record too short for its byte count". Empty on success.
    std::string message;

    // HEX reader counts; zero for raw files.
    long dataRecords = 0;         // data records that were read
    long bytesStored = 0;         // bytes written into the image (later records may overwrite)
    long bytesDropped = 0;        // data bytes whose address lies outside 0x0000-0x3FFF
    long badChecksumRecords = 0;  // records whose checksum byte is wrong (the data are kept)
    std::vector<long> badChecksumLines;  // the first few of those, 1-based line numbers
    std::uint32_t lowestAddress = 0;     // range of stored bytes; valid when bytesStored > 0
    std::uint32_t highestAddress = 0;
    long endLine = 0;    // 1-based line of the record that ended the reading; 0 = end of file
    int endType = -1;    // record type of that record; -1 when the file simply ended
    long rawBytesRead = 0;  // raw files: bytes taken from the file (at most 16,384)
    // HEX files: the text ended without an end-of-file (or other ending) record, as a copy or
    // a download cut short does. The image holds what the records read put in it.
    bool endRecordMissing = false;
    std::string name;          // HEX files: the file as messages name it
    long lastLine = 0;         // 1-based number of the file's last line
    std::string lastLineText;  // its first characters, as read

    bool ok() const { return result == FileResult::kOk; }
};

// A report of a file that could not be read: `result`, and `message` naming the file.
inline FileReport FailedReport(FileResult result, std::string message) {
    FileReport report;
    report.result = result;
    report.message = std::move(message);
    return report;
}

inline constexpr std::size_t kMaxBadChecksumLines = 8;

}  // namespace fwu
