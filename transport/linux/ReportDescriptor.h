// Reading a HID report descriptor for the one figure the device layer needs: the length of
// the device's output reports as Windows gives it (HIDP_CAPS.OutputReportByteLength).
// Pure and bounded: any byte sequence is accepted and nothing past its end is read.
#pragma once

#include <cstdint>
#include <span>

namespace fwu {

// The largest total of Report Size x Report Count over the Output main items of any one
// report ID, rounded up to whole bytes, plus one byte for the report ID (also when the device
// uses no report IDs); 0 when the descriptor declares no output report. Saturates at 65,535.
//
// Short items are read with their global state (Report Size, Report Count, Report ID, kept
// across Push and Pop); long items are skipped whole. An item cut off by the end of the
// descriptor ends the reading: what was declared before it counts.
std::uint16_t OutputReportByteLength(std::span<const std::uint8_t> descriptor);

}  // namespace fwu
