// --json output of list and flash: one JSON document on stdout, for scripts; for the station
// (flash --watch), one JSON object per unit and line.
#pragma once

#include <string>
#include <vector>

#include "DownloadFlow.h"
#include "HidTransport.h"
#include "Outcomes.h"
#include "StationObserver.h"
#include "TrustPolicy.h"
#include "UnitLog.h"

namespace fwu::cli {

// [ {path, kind, vid_pid, report_length, serial, port, supported, can_open, open_error,
//    open_error_code}, ... ]: open_error_code is SystemErrorCodeName ("permission_denied",
// "busy", ...), null with open_error when the interface can be opened.
void PrintListJson(const std::vector<InterfaceInfo>& interfaces);

struct FlashSummary {
    std::string file;
    std::string checksum;
    OverallResult result = OverallResult::kOk;  // printed as OverallResultName
    std::string reason;  // why, when the result is not "ok"
    SignatureCheck signature;
    std::vector<DownloadOutcome> devices;
};

// {state, required, file, key_id, key_comment, key_file, trusted_comment, version, for,
//  words, reason}: `key_id` is null when no signature names a key; `key_comment`, `key_file`,
// `trusted_comment`, `version` and `words` are null unless the state is "good", and `for`
// also when the file names no devices; `words` is the trusted comment's words as read,
// {key: value} with the keys in lower case.
void PrintSignatureJson(const SignatureCheck& check);

// {file, checksum, result, reason, signature, devices: [ {path, kind, vid_pid,
//  report_length, serial, port, result, reason, reason_code, reports_sent, reports_total,
//  duration_ms}, ... ]}: `signature` as PrintSignatureJson prints it, a device's result
// DownloadCodeName of its outcome, its reason_code ReasonCodeName (null after a success),
// and a device that was not there is not listed.
void PrintFlashJson(const FlashSummary& summary);

// One line: {time, file, checksum, path, port, serial, kind, result, reports_sent,
// reports_total, duration_ms, reason, reason_code}, what the unit's log line holds, by the
// log's names (`kind` empty when the unit's kind is unknown), and "log_error" when that line
// could not be written to the log.
void PrintUnitJson(const station::UnitRecord& record, const std::string& logError = {});

// The station's last line with --record: {"summary": {passed, failed, stopped, skipped,
// unlogged, record: {sent, waiting, database_answered, last_error}}}, what the station's end
// on stderr says: `sent` the rows the database took during this run, `waiting` the rows still
// only in the log (they go at the next start or with `record push`), `database_answered`
// whether its last attempt reached the database, `last_error` why not (null once it
// answered). Nothing without a record: a station's lines are then its units' only, as they
// always were.
void PrintStationSummaryJson(const station::Summary& summary);

}  // namespace fwu::cli
