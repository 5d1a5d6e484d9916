/*
 * Maps between device kinds, their vendor/product IDs and their names. Two tables drive the
 * lookups: the kind table gives IDs, and the local name table gives each kind a display name and a
 * command-line spelling. ParseKindArgument accepts either form; KindArgumentError and
 * KindArgumentHelp build usage text from the same tables, so the help stays in step with what
 * parses.
 */
#include "DeviceKinds.h"

#include <charconv>
#include <cstddef>
#include <cstdio>

namespace fwu {

namespace {

struct KindNames {
    DeviceKind kind;
    std::string_view display;
    std::string_view commandLine;
};

// One row per enumerator, so KindName and ParseKindName cover every kind.
constexpr std::array<KindNames, 4> kKindNames{{
    {DeviceKind::kBlock64, "Block64", "block64"},
    {DeviceKind::kChunk8, "Chunk8", "chunk8"},
    {DeviceKind::kAddressed32, "Addressed32", "addressed32"},
    {DeviceKind::kAddressed32B, "Addressed32B", "addressed32b"},
}};

// Only `a` is lowered, so `b` must already be lower case, as every commandLine spelling is:
// "Chunk8" matches "chunk8", but "chunk8" does not match "Chunk8".
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char lower = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (lower != b[i]) return false;
    }
    return true;
}

std::optional<std::uint16_t> ParseHex16(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    // At most four digits after an optional 0x, so from_chars cannot overflow 16 bits; a bare "0x"
    // is left empty and refused.
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Refuses trailing non-hex characters such as "12g4"; from_chars also takes no sign or prefix
    // of its own.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<DeviceKindRow> ParseVidPid(std::string_view text) {
    // Splits at the first colon, so "1d79:01:02" fails because its product part holds a colon.
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto vendor = ParseHex16(text.substr(0, colon));
    const auto product = ParseHex16(text.substr(colon + 1));
    if (!vendor || !product) return std::nullopt;
    // Well-formed hex is still refused unless the pair is a table row.
    const auto kind = KindOf(*vendor, *product);
    if (!kind) return std::nullopt;
    return DeviceKindRow{*vendor, *product, *kind};
}

std::string LowerVidPid(const DeviceKindRow& row) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", unsigned{row.vendorId}, unsigned{row.productId});
    return text;
}

}  // namespace

std::optional<DeviceKindRow> ParseKindArgument(std::string_view text) {
    // A name is tried before a VID:PID, and it takes the kind's first row: "addressed32" yields
    // 1D79:0102, never 1D79:0110.
    if (const auto kind = ParseKindName(text)) {
        for (const DeviceKindRow& row : kDeviceKindTable) {
            if (row.kind == *kind) return row;
        }
    }
    return ParseVidPid(text);
}

std::string KindArgumentError(std::string_view text) {
    if (ParseKindArgument(text)) return {};
    // Any text with a colon is judged a VID:PID attempt, so "1d79:9999" and "x:y" both get the
    // VID:PID wording.
    if (text.find(':') != std::string_view::npos) {
        return std::string(text) + " is not a supported VID:PID; use " + KindArgumentHelp();
    }
    return "unknown device kind '" + std::string(text) + "'; use " + KindArgumentHelp();
}

std::string KindArgumentHelp() {
    std::string pairs;
    for (const DeviceKindRow& row : kDeviceKindTable) {
        pairs += (pairs.empty() ? "" : ", ") + LowerVidPid(row);
    }
    return "block64, chunk8, addressed32, addressed32b or VID:PID (" + pairs + ")";
}

std::optional<DeviceKind> KindOf(std::uint16_t vendorId, std::uint16_t productId) {
    // First matching row wins, in table order.
    for (const DeviceKindRow& row : kDeviceKindTable) {
        if (row.vendorId == vendorId && row.productId == productId) return row.kind;
    }
    return std::nullopt;
}

std::string_view KindName(DeviceKind kind) {
    for (const KindNames& names : kKindNames) {
        if (names.kind == kind) return names.display;
    }
    return "unknown";
}

std::optional<DeviceKind> ParseKindName(std::string_view name) {
    for (const KindNames& names : kKindNames) {
        if (EqualsIgnoringCase(name, names.commandLine)) return names.kind;
    }
    return std::nullopt;
}

}  // namespace fwu
