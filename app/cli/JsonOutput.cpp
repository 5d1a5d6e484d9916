#include "JsonOutput.h"

#include <cstdio>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "Messages.h"

namespace fwu::cli {

namespace {

using nlohmann::json;

json KindJson(const std::optional<DeviceKind>& kind) {
    return kind ? json(std::string(KindName(*kind))) : json(nullptr);
}

json ToJson(const InterfaceInfo& info) {
    const std::optional<DeviceKind> kind = KindOfInterface(info);
    return json{
        {"path", info.path},
        {"kind", KindJson(kind)},
        {"vid_pid", info.attributesKnown ? json(VidPid(info)) : json(nullptr)},
        {"report_length", info.outputReportByteLength},
        {"supported", kind.has_value()},
        {"can_open", info.canOpen},
        {"open_error", info.canOpen ? json(nullptr) : json(info.openError)},
    };
}

json ToJson(const DeviceResult& result) {
    return json{
        {"path", result.path},
        {"kind", KindJson(result.kind)},
        {"vid_pid", result.vidPid},
        {"report_length", result.reportLength},
        {"result", std::string(OutcomeName(result.outcome))},
        {"reason", result.reason},
        {"reports_sent", result.reportsSent},
        {"report_count", result.reportCount},
        {"duration_ms", result.duration.count()},
    };
}

// Paths and messages come from the system and need not be valid UTF-8: replace, never throw.
void Print(const json& document) {
    fmt::print("{}\n", document.dump(2, ' ', false, json::error_handler_t::replace));
    std::fflush(stdout);
}

}  // namespace

std::string_view OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::kSucceeded: return "ok";
        case Outcome::kFailed: return "error";
        case Outcome::kCannotOpen: return "cannot_open";
        case Outcome::kInterrupted: return "interrupted";
    }
    return "error";
}

void PrintListJson(const std::vector<InterfaceInfo>& interfaces) {
    json list = json::array();
    for (const InterfaceInfo& info : interfaces) list.push_back(ToJson(info));
    Print(list);
}

void PrintFlashJson(const FlashSummary& summary) {
    json devices = json::array();
    for (const DeviceResult& result : summary.devices) devices.push_back(ToJson(result));
    Print(json{
        {"file", summary.file},
        {"checksum", summary.checksum},
        {"result", summary.result},
        {"reason", summary.reason},
        {"devices", devices},
    });
}

}  // namespace fwu::cli
