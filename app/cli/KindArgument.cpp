/*
 * Reads a device-kind argument either as a kind name or as a hexadecimal VID:PID pair, accepting
 * it only when it matches a row of kDeviceKindTable, and builds the usage wording from that same
 * table. A name is tried first, then the pair.
 */
#include "KindArgument.h"

#include <charconv>

#include <fmt/core.h>

#include "Messages.h"

namespace fwu::cli {

namespace {

std::optional<std::uint16_t> ParseHex16(std::string_view text) {
    // Each half may carry its own 0x prefix and must then have one to four hex digits: "0x1d79"
    // and "1D79" parse, "12345" and "0x" do not.
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars stops at the first non-hex character; requiring it to reach the end rejects
    // "1d7g".
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<KindChoice> ParseVidPid(std::string_view text) {
    // Splits at the first colon, so "1d79:0102:x" leaves "0102:x" as the product and fails.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto vendor = ParseHex16(text.substr(0, colon));
    const auto product = ParseHex16(text.substr(colon + 1));
    if (!vendor || !product) return std::nullopt;
    // A well-formed pair that no table row holds is rejected, not guessed at.
    const auto kind = KindOf(*vendor, *product);
    if (!kind) return std::nullopt;
    return KindChoice{*kind, *vendor, *product};
}

std::optional<KindChoice> FromName(std::string_view text) {
    const auto kind = ParseKindName(text);
    if (!kind) return std::nullopt;
    // A name takes the IDs of the first row of its kind.
    for (const DeviceKindRow& row : kDeviceKindTable) {
        if (row.kind == *kind) return KindChoice{row.kind, row.vendorId, row.productId};
    }
    return std::nullopt;
}

}  // namespace

std::optional<KindChoice> ParseKindArgument(std::string_view text) {
    if (auto choice = FromName(text)) return choice;
    return ParseVidPid(text);
}

std::string KindArgumentError(std::string_view text) {
    // A valid argument yields an empty text; otherwise the presence of a colon decides whether the
    // message speaks of a VID:PID or a kind name.
    if (ParseKindArgument(text)) return {};
    if (text.find(':') != std::string_view::npos) {
        return fmt::format("{} is not a supported VID:PID; use {}", text, KindArgumentHelp());
    }
    return fmt::format("unknown device kind '{}'; use {}", text, KindArgumentHelp());
}

std::string KindArgumentHelp() {
    std::string pairs;
    for (const DeviceKindRow& row : kDeviceKindTable) {
        pairs += (pairs.empty() ? "" : ", ") + VidPid(row.vendorId, row.productId);
    }
    return "block64, chunk8, addressed32, addressed32b or VID:PID (" + pairs + ")";
}

}  // namespace fwu::cli
