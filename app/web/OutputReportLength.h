// The output report length of a WebHID device. Browsers give the report descriptor's items
// (report ID, size in bits, count), not a length, so the length is counted by the rule the
// system HID layers use for their own figure (OutputReportBits.h).
#pragma once

#include <span>

namespace fwu::web {

struct OutputReportItem {
    int reportId = 0;     // 0: the device uses no report IDs
    int reportSize = 0;   // bits per field
    int reportCount = 0;  // fields
};

// Length in bytes of the longest output report, including the report-ID byte (which every
// report buffer starts with, even on a device without report IDs): the bits of each report's
// items summed, rounded up to whole bytes, plus one. 0 when there is no output report.
int LongestOutputReportLength(std::span<const OutputReportItem> items);

}  // namespace fwu::web
