// One unit's record as the database holds it (firmware_update.unit_records), as text that
// the server reads into its types.
#pragma once

#include <optional>
#include <string>

namespace fwu::record {

struct RecordRow {
    std::string recordId;
    std::string station;
    std::string time;  // "2026-12-16T17:03:04Z"
    std::string file;
    std::string checksum;
    std::string path;
    std::string port;
    std::string serial;
    std::string kind;
    std::string result;
    std::string reportsSent;
    std::string reportsTotal;
    std::string durationMs;
    std::string reason;
    std::optional<std::string> reasonCode;
    // What a station knows of the file and itself; a log holds only the signed version.
    std::optional<std::string> fileSha256;
    std::optional<std::string> signatureState;
    std::optional<std::string> keyId;
    std::optional<std::string> signedVersion;
    std::optional<std::string> toolVersion;
    std::optional<std::string> host;
};

}  // namespace fwu::record
