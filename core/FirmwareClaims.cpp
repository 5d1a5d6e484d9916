#include "FirmwareClaims.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace fwu {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            if (i > start) parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::optional<std::uint16_t> HexId(std::string_view text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
    if (text.empty() || text.size() > 4) return std::nullopt;
    std::uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool ItemMatches(std::string_view item, const DeviceIdentity& device) {
    std::string lower(item);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::optional<DeviceKind> kind = ParseKindName(lower)) return device.kind == kind;
    const std::size_t colon = item.find(':');
    if (colon == std::string_view::npos) return false;
    const std::optional<std::uint16_t> vendor = HexId(item.substr(0, colon));
    const std::optional<std::uint16_t> product = HexId(item.substr(colon + 1));
    return vendor == device.vendorId && product == device.productId;
}

}  // namespace

bool FirmwareClaims::Allows(const DeviceIdentity& device) const {
    if (!listsDevices) return true;
    return std::any_of(forList.begin(), forList.end(),
                       [&](const std::string& item) { return ItemMatches(item, device); });
}

std::string FirmwareClaims::DevicesText() const {
    if (!listsDevices) return "any supported device";
    if (forList.empty()) return "no device";
    std::string text;
    for (const std::string& item : forList) text += (text.empty() ? "" : ", ") + item;
    return text;
}

FirmwareClaims ParseTrustedComment(std::string_view comment) {
    FirmwareClaims claims;
    std::size_t i = 0;
    while (i < comment.size()) {
        while (i < comment.size() && IsSpace(comment[i])) ++i;
        const std::size_t start = i;
        while (i < comment.size() && !IsSpace(comment[i])) ++i;
        const std::string_view word = comment.substr(start, i - start);
        if (word.substr(0, 8) == "version:") {
            claims.version = std::string(word.substr(8));
        } else if (word.substr(0, 4) == "for:") {
            claims.listsDevices = true;
            for (std::string_view item : Split(word.substr(4), ',')) claims.forList.emplace_back(item);
        }
    }
    return claims;
}

}  // namespace fwu
