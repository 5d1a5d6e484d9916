#include "OutputReportLength.h"

#include <algorithm>
#include <map>

namespace fwu::web {

int LongestOutputReportLength(std::span<const OutputReportItem> items) {
    // Items of one report may be spread over several collections; they add up by report ID.
    std::map<int, long long> bitsById;
    for (const OutputReportItem& item : items) {
        const long long bits = static_cast<long long>(std::max(item.reportSize, 0)) *
                               std::max(item.reportCount, 0);
        bitsById[item.reportId] += bits;
    }
    long long longest = 0;
    for (const auto& [id, bits] : bitsById) longest = std::max(longest, (bits + 7) / 8 + 1);
    // A HID report is at most 65,535 bytes long (the system's length fields are 16 bits).
    return static_cast<int>(std::min(longest, 65535LL));
}

}  // namespace fwu::web
