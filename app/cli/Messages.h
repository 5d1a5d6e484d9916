// How firmware-update words things: errors on stderr as "firmware-update: ...", device IDs
// as lower-case VID:PID, checksums as four upper-case digits.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/core.h>

#include "DeviceIdentity.h"
#include "DeviceKinds.h"
#include "DownloadFlow.h"
#include "HidTransport.h"

namespace fwu::cli {

inline constexpr std::string_view kProgramName = "firmware-update";

// Text on stdout as it is, flushed; dropped without an error when stdout is gone.
void PrintOut(std::string_view text);

// One line on stderr: "firmware-update: <text>".
void PrintError(std::string_view text);

template <typename... Args>
void PrintError(fmt::format_string<Args...> format, Args&&... args) {
    PrintError(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
}

// Text that already ends in '\n', on stderr as it is.
void PrintAdvice(std::string_view text);

// "1d79:0102"
std::string VidPid(std::uint16_t vendorId, std::uint16_t productId);
std::string VidPid(const InterfaceInfo& info);  // "????:????" when the IDs are unknown

// "C000", as the dialog shows a checksum.
std::string ChecksumText(int checksum);

// "Chunk8 device 1d79:0101 at /dev/hidraw3"
std::string DeviceDescription(const InterfaceInfo& info);

// ", serial ABC, port 1-2" for what the device has of these; empty when it has neither.
std::string SerialAndPort(const DeviceIdentity& device);

// What flash says when a download stopped on Ctrl-C: whether the device was changed.
std::string InterruptedText(const DownloadOutcome& outcome);

}  // namespace fwu::cli
