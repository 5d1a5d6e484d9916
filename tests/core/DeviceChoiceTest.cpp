// ChooseDevice: which of the listed devices a download uses, for every way of asking (one
// device, a selector, --all) and what the file is signed for.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceChoice.h"

namespace fwu {
namespace {

using Paths = std::vector<std::string>;

// One listed interface; `flags` may hold 'L' (cannot be opened), 'C' (capabilities cannot be
// read), 'A' (attributes cannot be read).
InterfaceInfo Unit(const std::string& path, std::uint16_t vid, std::uint16_t pid,
                   const std::string& serial = {}, const std::string& flags = {}) {
    // Each flag letter clears one marker on its own, so "LC" gives a unit that is both locked and
    // of unknown capabilities; the release number is fixed at 0x0100.
    InterfaceInfo info;
    info.path = path;
    info.attributes = {vid, pid, 0x0100};
    info.attributesKnown = flags.find('A') == std::string::npos;
    info.capsKnown = flags.find('C') == std::string::npos;
    // A report length is set only when capabilities are known; with 'C' it stays 0.
    info.outputReportByteLength = info.capsKnown ? 65 : 0;
    info.serialNumber = serial;
    info.canOpen = flags.find('L') == std::string::npos;
    // Only locked units carry an open error text.
    if (!info.canOpen) info.openError = "Permission denied";
    return info;
}

InterfaceInfo Block64(const std::string& path, const std::string& serial = {},
                      const std::string& flags = {}) {
    return Unit(path, 0x0F0D, 0x0055, serial, flags);
}
InterfaceInfo Chunk8(const std::string& path, const std::string& flags = {}) {
    return Unit(path, 0x1D79, 0x0101, {}, flags);
}
// These IDs match no row of the device table, so no case offers the keyboard, not even with --all.
InterfaceInfo Keyboard(const std::string& path) { return Unit(path, 0x046D, 0xC31C); }

// Claims from a file that lists devices; an empty list still sets listsDevices, and SearchOrder
// then prefers no row.
FirmwareClaims For(std::vector<std::string> items) {
    FirmwareClaims claims;
    claims.listsDevices = true;
    claims.forList = std::move(items);
    return claims;
}

// A request that names only a serial number; with `all` every matching unit is taken, instead of
// one match being required.
DeviceRequest Serial(const std::string& serial, bool all = false) {
    DeviceRequest request;
    request.selector.serialNumber = serial;
    request.all = all;
    return request;
}

DeviceRequest All() {
    DeviceRequest request;
    request.all = true;
    return request;
}

Paths PathsOf(const std::vector<InterfaceInfo>& units) {
    Paths paths;
    for (const InterfaceInfo& info : units) paths.push_back(info.path);
    return paths;
}

// `units` holds the chosen interfaces in the order they will be tried, and `unusable` holds those
// skipped because they cannot be opened or their capabilities cannot be read; both are compared by
// path only.
struct ChoiceCase {
    const char* name;
    std::vector<InterfaceInfo> present;
    DeviceRequest request;
    FirmwareClaims claims;
    ChoiceCode code;
    Paths units;
    Paths unusable;
};

TEST(ChooseDevice, EveryWayOfAsking) {
    // Worked example for the table-order case: the table's product order is 0x0055, 0x0101,
    // 0x0102, 0x0110, 0x4000, so b64, c8 and a32 come out in that order although they were
    // enumerated in reverse, and the keyboard is left out. Locked or capability-less units end up
    // in `unusable` only when no selector or --all is given.
    const std::vector<ChoiceCase> cases{
        {"nothing attached", {}, {}, {}, ChoiceCode::kNoDevice, {}, {}},
        {"a keyboard is never a candidate", {Keyboard("kbd")}, {}, {}, ChoiceCode::kNoDevice, {}, {}},
        {"unknown attributes are never a candidate", {Block64("a", {}, "A")}, {}, {},
         ChoiceCode::kNoDevice, {}, {}},
        {"table order beats enumeration order",
         {Keyboard("kbd"), Unit("a32", 0x1D79, 0x0102), Chunk8("c8"), Block64("b64")}, {}, {},
         ChoiceCode::kChosen, {"b64", "c8", "a32"}, {}},
        {"two alike go in enumeration order", {Block64("a"), Block64("b")}, {}, {},
         ChoiceCode::kChosen, {"a", "b"}, {}},
        {"capabilities that cannot be read skip the unit", {Block64("a", "UNIT-A", "C"), Block64("b")},
         {}, {}, ChoiceCode::kChosen, {"b"}, {"a"}},
        {"a unit that cannot be opened is skipped", {Block64("a", {}, "L"), Chunk8("c")}, {}, {},
         ChoiceCode::kChosen, {"c"}, {"a"}},
        {"none usable", {Chunk8("c", "L"), Block64("a", {}, "C")}, {}, {}, ChoiceCode::kNoneUsable,
         {}, {"a", "c"}},
        {"the unit the file is for comes first", {Block64("b64"), Chunk8("c8")}, {}, For({"Chunk8"}),
         ChoiceCode::kChosen, {"c8", "b64"}, {}},
        {"without a unit the file is for, the first in table order (to be refused)",
         {Unit("a32b", 0x1D79, 0x4000), Block64("b64")}, {}, For({"Chunk8"}), ChoiceCode::kChosen,
         {"b64", "a32b"}, {}},
        {"a VID:PID names one row of a kind",
         {Unit("0102", 0x1D79, 0x0102), Unit("0110", 0x1D79, 0x0110)}, {}, For({"1d79:0110"}),
         ChoiceCode::kChosen, {"0110", "0102"}, {}},
        {"a kind names all its rows, in table order",
         {Block64("b64"), Unit("4000", 0x1D79, 0x4000), Unit("0110", 0x1D79, 0x0110)}, {},
         For({"addressed32"}), ChoiceCode::kChosen, {"0110", "b64", "4000"}, {}},
        {"the unit the file is for, but locked: the next usable one",
         {Block64("b64"), Chunk8("c8", "L")}, {}, For({"Chunk8"}), ChoiceCode::kChosen, {"b64"},
         {"c8"}},
        {"a selector names one unit, usable or not", {Block64("a", "S1"), Block64("b", "S2", "L")},
         Serial("S2"), {}, ChoiceCode::kChosen, {"b"}, {}},
        {"a selector goes before what the file is for", {Block64("a", "S1"), Chunk8("c")},
         Serial("S1"), For({"Chunk8"}), ChoiceCode::kChosen, {"a"}, {}},
        {"a selector matching several chooses none", {Block64("a", "X"), Block64("b", "X")},
         Serial("X"), {}, ChoiceCode::kAmbiguous, {"a", "b"}, {}},
        {"--all takes every match", {Block64("a", "X"), Block64("b", "X"), Block64("c", "Y")},
         Serial("X", true), {}, ChoiceCode::kChosen, {"a", "b"}, {}},
        {"--all takes locked units too, in enumeration order, but no keyboard",
         {Keyboard("kbd"), Chunk8("c", "L"), Block64("b")}, All(), For({"Block64"}),
         ChoiceCode::kChosen, {"c", "b"}, {}},
        {"a selector matching nothing", {Block64("a", "S1")}, Serial("S9"), {},
         ChoiceCode::kNoMatch, {}, {}},
        {"a selector with nothing attached", {Keyboard("kbd")}, Serial("S1"), {},
         ChoiceCode::kNoDevice, {}, {}},
    };
    // Each case is checked on its code, the chosen paths in order, and the unusable paths, and its
    // name is printed when a check fails.
    for (const ChoiceCase& c : cases) {
        const DeviceChoice choice = ChooseDevice(c.present, c.request, c.claims);
        EXPECT_EQ(choice.code, c.code) << c.name;
        EXPECT_EQ(PathsOf(choice.units), c.units) << c.name;
        EXPECT_EQ(PathsOf(choice.unusable), c.unusable) << c.name;
    }
}

TEST(ChooseDevice, SearchOrderPutsTheRowsTheFileIsForFirst) {
    // Reduces rows to their product IDs so a whole order can be compared as one vector.
    const auto pids = [](const std::vector<DeviceKindRow>& rows) {
        std::vector<std::uint16_t> ids;
        for (const DeviceKindRow& row : rows) ids.push_back(row.productId);
        return ids;
    };
    using Ids = std::vector<std::uint16_t>;
    EXPECT_EQ(pids(SearchOrder({})), (Ids{0x0055, 0x0101, 0x0102, 0x0110, 0x4000}));
    // Names match regardless of case, and preferred rows keep table order among themselves: 0x0101
    // (chunk8) comes before 0x4000 (Addressed32B) although the file lists it second, and the other
    // rows follow in table order.
    EXPECT_EQ(pids(SearchOrder(For({"Addressed32B", "chunk8"}))),
              (Ids{0x0101, 0x4000, 0x0055, 0x0102, 0x0110}));
    // for: with nothing that names a row: nothing is preferred, everything is refused later.
    EXPECT_EQ(pids(SearchOrder(For({}))), (Ids{0x0055, 0x0101, 0x0102, 0x0110, 0x4000}));
}

TEST(ChooseDevice, OnlyAGoodSignaturesClaimsAreHonoured) {
    SignatureCheck check;
    check.claims = For({"Chunk8"});
    // Every state except kGood gives claims with listsDevices false, so a missing, bad,
    // unknown-key or unreadable signature has no say over which device is tried first.
    for (const SignatureState state : {SignatureState::kNone, SignatureState::kBad,
                                       SignatureState::kUnknownKey, SignatureState::kUnreadable}) {
        check.state = state;
        EXPECT_FALSE(ClaimsToHonour(check).listsDevices) << SignatureStateName(state);
    }
    check.state = SignatureState::kGood;
    // With a good signature the device list passes through unchanged.
    EXPECT_EQ(ClaimsToHonour(check).forList, std::vector<std::string>{"Chunk8"});
}

}  // namespace
}  // namespace fwu
