/*
 * Checks ParseHidId on uevent texts. Each case must yield IDs exactly when it expects them, with
 * vendor and product read as hex from the second and third colon-separated fields of the HID_ID
 * line, and the version left 0. For example, 0003:00001D79:00000102 gives 0x1D79 and 0x0102. The
 * failing cases cover a key that only ends in HID_ID, a missing, empty, non-hex or
 * wider-than-16-bit field, trailing text after the line, and empty input.
 */
#include "Sysfs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fwu {
namespace {

// One parameter: name becomes the test's suffix, and ids holds the expected vendor and product, or
// nullopt when parsing must fail.
struct UeventCase {
    std::string name;
    std::string uevent;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> ids;
};

class ParseHidIdTest : public ::testing::TestWithParam<UeventCase> {};

TEST_P(ParseHidIdTest, ReadsVendorAndProduct) {
    const auto attributes = ParseHidId(GetParam().uevent);
    // ASSERT stops the test when presence differs, so ids is only dereferenced below when both
    // sides hold a value.
    ASSERT_EQ(attributes.has_value(), GetParam().ids.has_value());
    if (attributes) {
        EXPECT_EQ(attributes->vendorId, GetParam().ids->first);
        EXPECT_EQ(attributes->productId, GetParam().ids->second);
        EXPECT_EQ(attributes->versionNumber, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Uevents, ParseHidIdTest,
    ::testing::Values(
        UeventCase{"Usb", "DRIVER=hid-generic\nHID_ID=0003:00001D79:00000102\nHID_NAME=x\n",
                   std::pair{0x1D79, 0x0102}},
        UeventCase{"LowerCaseAndLastLine", "HID_NAME=y\nHID_ID=0005:00000f0d:0000abcd",
                   std::pair{0x0F0D, 0xABCD}},
        UeventCase{"NoIdLine", "DRIVER=hid-generic\nHID_NAME=z\n", std::nullopt},
        UeventCase{"PrefixOfAnotherKey", "XHID_ID=0003:00001D79:00000102\n", std::nullopt},
        UeventCase{"MissingProduct", "HID_ID=0003:00001D79\n", std::nullopt},
        UeventCase{"NotHex", "HID_ID=0003:00001D7G:00000102\n", std::nullopt},
        UeventCase{"EmptyField", "HID_ID=0003::00000102\n", std::nullopt},
        UeventCase{"VendorTooWide", "HID_ID=0003:00011D79:00000102\n", std::nullopt},
        UeventCase{"TrailingGarbage", "HID_ID=0003:00001D79:00000102 x\n", std::nullopt},
        UeventCase{"Empty", "", std::nullopt}),
    [](const auto& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace fwu
