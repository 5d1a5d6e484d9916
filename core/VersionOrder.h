// The order of release versions, as Semantic Versioning ranks them: "1.4.2" < "1.4.10" <
// "1.5.0-rc1" < "1.5.0-rc.2" < "1.5.0"; "+build" text is not compared. Versions that are not
// SemVer are ranked by the same rule (dot-separated parts, numbers as numbers, a part that is
// a number below one that is not, fewer parts below more); an empty version is the lowest.
#pragma once

#include <string_view>

namespace fwu {

// Below 0 when `a` is older than `b`, 0 when they rank alike, above 0 when newer.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace fwu
