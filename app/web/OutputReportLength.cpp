#include "OutputReportLength.h"

#include <algorithm>

#include "OutputReportBits.h"

namespace fwu::web {

int LongestOutputReportLength(std::span<const OutputReportItem> items) {
    // Items of one report may be spread over several collections; they add up by report ID.
    OutputReportBits bits;
    for (const OutputReportItem& item : items) {
        bits.Add(static_cast<std::uint32_t>(std::max(item.reportId, 0)),
                 static_cast<std::uint64_t>(std::max(item.reportSize, 0)) *
                     static_cast<std::uint64_t>(std::max(item.reportCount, 0)));
    }
    return bits.ByteLength();
}

}  // namespace fwu::web
