// --json output of list and flash: one JSON document on stdout, for scripts; for the station
// (flash --watch), one JSON object per unit and line.
#pragma once

#include <string>
#include <vector>

#include "DownloadFlow.h"
#include "HidTransport.h"
#include "TrustPolicy.h"
#include "UnitLog.h"

namespace fwu::cli {

// [ {path, kind, vid_pid, report_length, serial, port, supported, can_open, open_error}, ... ]
void PrintListJson(const std::vector<InterfaceInfo>& interfaces);

struct FlashSummary {
    std::string file;
    std::string checksum;
    std::string result;  // "ok", "error", "no_device", "interrupted", "ambiguous",
                         // "no_end_record"
    std::string reason;  // why, when the result is not "ok"
    SignatureCheck signature;
    std::vector<DownloadOutcome> devices;
};

// {state, required, file, key_id, key_comment, key_file, trusted_comment, version, for,
//  reason}: `for` is null when the file names no devices; the key and comment fields are
// null unless the state is "good".
void PrintSignatureJson(const SignatureCheck& check);

// {file, checksum, result, reason, signature, devices: [ {path, kind, vid_pid, report_length, serial,
//  port, result, reason, reports_sent, report_count, duration_ms}, ... ]}; a device's result
// is DownloadCodeName of its outcome.
void PrintFlashJson(const FlashSummary& summary);

// One line: {time, file, checksum, path, port, serial, kind, result, reports_sent,
// report_count, duration_ms, reason}, the log's fields.
// With "log_error" when the unit's line could not be written to the log.
void PrintUnitJson(const UnitRecord& record, const std::string& logError = {});

}  // namespace fwu::cli
