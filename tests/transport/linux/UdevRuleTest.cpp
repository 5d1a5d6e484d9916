// The udev rule must grant access to exactly the devices of the kind table.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <string>

#include "DeviceKinds.h"

namespace fwu {
namespace {

TEST(UdevRule, CoversEveryDeviceKindPairAndNothingElse) {
    std::ifstream rules(FWU_UDEV_RULE_FILE);
    ASSERT_TRUE(rules) << "cannot read " << FWU_UDEV_RULE_FILE;
    std::set<std::string> ruleLines;
    for (std::string line; std::getline(rules, line);) {
        if (!line.empty() && line[0] != '#') ruleLines.insert(line);
    }
    std::set<std::string> expected;
    for (const DeviceKindRow& row : kDeviceKindTable) {
        // sysfs shows the IDs as four lower-case hex digits; udev compares them as text.
        expected.insert(fmt::format("SUBSYSTEM==\"hidraw\", ATTRS{{idVendor}}==\"{:04x}\", "
                                    "ATTRS{{idProduct}}==\"{:04x}\", TAG+=\"uaccess\"",
                                    row.vendorId, row.productId));
    }
    EXPECT_EQ(ruleLines, expected);
}

}  // namespace
}  // namespace fwu
