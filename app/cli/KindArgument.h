// A device kind on the command line: a kind name (block64, chunk8, addressed32,
// addressed32b, any case) or a VID:PID pair of the device kind table in hex ("1d79:0102").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "DeviceKinds.h"

namespace fwu::cli {

struct KindChoice {
    DeviceKind kind;
    std::uint16_t vendorId;  // a kind name takes the IDs of its first table row
    std::uint16_t productId;
};

std::optional<KindChoice> ParseKindArgument(std::string_view text);

// Why `text` is not a kind, for the usage message; empty when it is one.
std::string KindArgumentError(std::string_view text);

// "block64, chunk8, addressed32, addressed32b or VID:PID (0f0d:0055, 1d79:0101, ...)"
std::string KindArgumentHelp();

}  // namespace fwu::cli
