#include "DeviceKinds.h"

#include <cstddef>

namespace fwu {

namespace {

struct KindNames {
    DeviceKind kind;
    std::string_view display;
    std::string_view commandLine;
};

constexpr std::array<KindNames, 4> kKindNames{{
    {DeviceKind::kBlock64, "Block64", "block64"},
    {DeviceKind::kChunk8, "Chunk8", "chunk8"},
    {DeviceKind::kAddressed32, "Addressed32", "addressed32"},
    {DeviceKind::kAddressed32B, "Addressed32B", "addressed32b"},
}};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char lower = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (lower != b[i]) return false;
    }
    return true;
}

}  // namespace

std::optional<DeviceKind> KindOf(std::uint16_t vendorId, std::uint16_t productId) {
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
