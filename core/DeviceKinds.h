// The supported devices: one table, searched in row order by CDownloader::FindDevice.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fwu {

enum class DeviceKind { kBlock64, kChunk8, kAddressed32, kAddressed32B };

struct DeviceKindRow {
    std::uint16_t vendorId;
    std::uint16_t productId;
    DeviceKind kind;
};

inline constexpr std::array<DeviceKindRow, 5> kDeviceKindTable{{
    {0x0F0D, 0x0055, DeviceKind::kBlock64},
    {0x1D79, 0x0101, DeviceKind::kChunk8},
    {0x1D79, 0x0102, DeviceKind::kAddressed32},
    {0x1D79, 0x0110, DeviceKind::kAddressed32},
    {0x1D79, 0x4000, DeviceKind::kAddressed32B},
}};

// The kind of a vendor/product pair, or nothing when the pair is not in the table.
std::optional<DeviceKind> KindOf(std::uint16_t vendorId, std::uint16_t productId);

// "Block64", "Chunk8", "Addressed32", "Addressed32B".
std::string_view KindName(DeviceKind kind);

// Lower-case command-line spelling: "block64", "chunk8", "addressed32", "addressed32b".
std::optional<DeviceKind> ParseKindName(std::string_view name);

// A device kind as a person names it: a kind name (any case; it takes the IDs of the kind's
// first table row) or a VID:PID pair of the table in hex ("1d79:0102", "0x1D79:0x0102").
std::optional<DeviceKindRow> ParseKindArgument(std::string_view text);
// Why `text` is not a kind, for a usage message; empty when it is one.
std::string KindArgumentError(std::string_view text);
// "block64, chunk8, addressed32, addressed32b or VID:PID (0f0d:0055, 1d79:0101, ...)"
std::string KindArgumentHelp();

}  // namespace fwu
