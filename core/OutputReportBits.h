// The output report length a system's HID layer gives for a device (Windows'
// HIDP_CAPS.OutputReportByteLength), from the bits its output items declare per report:
// the longest report's bits rounded up to whole bytes, plus one byte for the report ID (also
// when the device uses no report IDs); 0 when no output report is declared. Every reader of
// a device's description (the Linux report descriptor, a browser's WebHID collections)
// counts through this one rule.
#pragma once

#include <cstdint>
#include <map>

namespace fwu {

class OutputReportBits {
public:
    // Adds the bits of one output item (Report Size x Report Count) to report `reportId`.
    void Add(std::uint32_t reportId, std::uint64_t bits);
    // The length in bytes, saturated at 65,535 (the systems' length fields are 16 bits).
    std::uint16_t ByteLength() const;

private:
    std::map<std::uint32_t, std::uint64_t> bitsById;
};

}  // namespace fwu
