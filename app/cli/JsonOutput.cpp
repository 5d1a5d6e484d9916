/*
 * Turns interface lists, flash results, signature checks and station unit records into JSON and
 * prints each document through PrintOut. The ToJson overloads build objects field by field, with
 * null standing for a value that is absent or does not apply, and the public Print functions
 * assemble them and hand them to Print, which serializes with invalid UTF-8 replaced. List, flash
 * and signature documents are indented by two spaces; unit records and the station summary go on
 * one line each, so a station's output is one object per line.
 */
#include "JsonOutput.h"

#include <cstdio>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "Messages.h"

namespace fwu::cli {

namespace {

using nlohmann::json;

// An unknown kind is null here, unlike PrintUnitJson, which writes an empty string for it.
json KindJson(const std::optional<DeviceKind>& kind) {
    return kind ? json(std::string(KindName(*kind))) : json(nullptr);
}

// A code's name, or null for none.
json CodeJson(std::string_view name) {
    // An empty name stands for no code.
    return name.empty() ? json(nullptr) : json(std::string(name));
}
json CodeJson(SystemErrorCode code) { return CodeJson(SystemErrorCodeName(code)); }

json ToJson(const InterfaceInfo& info) {
    // The kind is derived once and feeds both "kind" and "supported", so "supported" is true
    // exactly when "kind" is not null.
    const std::optional<DeviceKind> kind = KindOfInterface(info);
    return json{
        {"path", info.path},
        {"kind", KindJson(kind)},
        {"vid_pid", info.attributesKnown ? json(VidPid(info)) : json(nullptr)},
        {"report_length", info.outputReportByteLength},
        {"serial", info.serialNumber},
        {"port", info.usbPort},
        {"supported", kind.has_value()},
        {"can_open", info.canOpen},
        {"open_error", info.canOpen ? json(nullptr) : json(info.openError)},
        {"open_error_code", info.canOpen ? json(nullptr) : CodeJson(info.openErrorCode)},
    };
}

json ToJson(const DownloadOutcome& outcome) {
    const DeviceIdentity& device = outcome.device;
    // A download's device always has its IDs, so vid_pid is formatted without the attributesKnown
    // check.
    return json{
        {"path", device.path},
        {"kind", KindJson(device.kind)},
        {"vid_pid", VidPid(device.vendorId, device.productId)},
        {"report_length", device.reportLength},
        {"serial", device.serialNumber},
        {"port", device.usbPort},
        {"result", std::string(DownloadCodeName(outcome.code))},
        {"reason", outcome.reason},
        {"reason_code", CodeJson(ReasonCodeName(outcome))},
        {"reports_sent", outcome.reportsSent},
        {"reports_total", outcome.reportsTotal},
        {"duration_ms", outcome.duration.count()},
    };
}

json ToJson(const SignatureCheck& check) {
    const bool good = check.state == SignatureState::kGood;
    // Fields a signature only claims are reported when it verified; otherwise null, so a script
    // never reads an unverified key comment or version as fact.
    const auto ifGood = [good](const std::string& text) { return good ? json(text) : json(nullptr); };
    json forList = nullptr;
    // Stays null both for a signature that is not good and for a good one whose claims list no
    // devices.
    if (good && check.claims.listsDevices) forList = check.claims.forList;
    json words = nullptr;
    if (good) {
        // Assignment by key means a word repeated in the trusted comment keeps only its last
        // value.
        words = json::object();
        for (const TrustedWord& word : check.claims.words) words[word.key] = word.value;
    }
    return json{
        {"state", std::string(SignatureStateName(check.state))},
        {"required", check.required},
        {"file", check.signatureFile},
        {"key_id", check.keyId.empty() ? json(nullptr) : json(check.keyId)},
        {"key_comment", ifGood(check.keyComment)},
        {"key_file", ifGood(check.keyFile)},
        {"trusted_comment", ifGood(check.trustedComment)},
        {"version", ifGood(check.claims.version)},
        {"for", forList},
        {"words", words},
        {"reason", check.reason},
    };
}

// Paths and messages come from the system and need not be valid UTF-8: replace, never throw.
// An indent below 0 puts the document on one line.
void Print(const json& document, int indent = 2) {
    PrintOut(document.dump(indent, ' ', false, json::error_handler_t::replace) + "\n");
}

}  // namespace

void PrintListJson(const std::vector<InterfaceInfo>& interfaces) {
    json list = json::array();
    for (const InterfaceInfo& info : interfaces) list.push_back(ToJson(info));
    Print(list);
}

void PrintFlashJson(const FlashSummary& summary) {
    json devices = json::array();
    for (const DownloadOutcome& outcome : summary.devices) devices.push_back(ToJson(outcome));
    Print(json{
        {"file", summary.file},
        {"checksum", summary.checksum},
        {"result", std::string(OverallResultName(summary.result))},
        {"reason", summary.reason},
        {"signature", ToJson(summary.signature)},
        {"devices", devices},
    });
}

void PrintSignatureJson(const SignatureCheck& check) { Print(ToJson(check)); }

void PrintUnitJson(const station::UnitRecord& record, const std::string& logError) {
    const DownloadOutcome& outcome = record.outcome;
    const DeviceIdentity& device = outcome.device;
    json unit{
              {"time", station::IsoUtc(record.finished)},
              {"file", record.file},
              {"checksum", record.checksum},
              {"path", device.path},
              {"port", device.usbPort},
              {"serial", device.serialNumber},
              {"kind", device.kind ? std::string(KindName(*device.kind)) : std::string()},
              {"result", std::string(DownloadCodeName(outcome.code))},
              {"reports_sent", outcome.reportsSent},
              {"reports_total", outcome.reportsTotal},
              {"duration_ms", outcome.duration.count()},
              {"reason", outcome.reason},
              {"reason_code", CodeJson(ReasonCodeName(outcome))},
          };
    // The key is present only when the log line failed, so a unit that was logged has no
    // "log_error" at all.
    if (!logError.empty()) unit["log_error"] = logError;
    Print(unit, -1);
}

void PrintStationSummaryJson(const station::Summary& summary) {
    // Without a record nothing is printed, not even an empty summary.
    if (!summary.record) return;
    const station::RecordState& record = *summary.record;
    Print(json{{"summary",
                {
                    {"passed", summary.counts.passed},
                    {"failed", summary.counts.failed},
                    {"stopped", summary.counts.stopped},
                    {"skipped", summary.counts.skipped},
                    {"unlogged", summary.unlogged},
                    {"record",
                     {
                         {"sent", record.sent},
                         {"waiting", record.waiting},
                         {"database_answered", record.answering},
                         {"last_error", record.lastError.empty() ? json(nullptr)
                                                                 : json(record.lastError)},
                     }},
                }}},
          -1);
}

}  // namespace fwu::cli
