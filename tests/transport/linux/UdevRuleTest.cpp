// The udev rule must grant access to exactly the devices of the kind table.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <sstream>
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
                                    "ATTRS{{idProduct}}==\"{:04x}\", TAG+=\"uaccess\", "
                                    "GROUP=\"firmware-update\", MODE=\"0660\"",
                                    row.vendorId, row.productId));
    }
    EXPECT_EQ(ruleLines, expected);
}

// Completion offers the hidraw nodes of these devices, by the IDs as sysfs writes them.
TEST(UdevRule, CompletionKnowsEveryDeviceKindPairAndNothingElse) {
    std::ifstream completion(FWU_COMPLETION_FILE);
    ASSERT_TRUE(completion) << "cannot read " << FWU_COMPLETION_FILE;
    const std::string prefix = "_firmware_update_ids=\"";
    std::set<std::string> listed;
    for (std::string line; std::getline(completion, line);) {
        if (line.rfind(prefix, 0) != 0) continue;
        std::istringstream words(line.substr(prefix.size(), line.rfind('"') - prefix.size()));
        for (std::string word; words >> word;) listed.insert(word);
    }
    std::set<std::string> expected;
    for (const DeviceKindRow& row : kDeviceKindTable) {
        expected.insert(fmt::format("{:x}:{:x}", row.vendorId, row.productId));
    }
    EXPECT_EQ(listed, expected);
}

}  // namespace
}  // namespace fwu
