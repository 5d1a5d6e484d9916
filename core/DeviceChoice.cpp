/*
 * Chooses the interfaces a download uses from a listing alone. ChooseDevice keeps the supported
 * interfaces and applies the selector. With a selector or all, it returns every match; otherwise
 * it splits the matches into usable and unusable, each sorted by SearchOrder. SearchOrder puts
 * first the table rows that the firmware's claims allow, and stable sorting keeps enumeration
 * order among devices of one row.
 */
#include "DeviceChoice.h"

#include <algorithm>
#include <cstddef>

namespace fwu {

namespace {

DeviceIdentity IdentityOfRow(const DeviceKindRow& row) {
    DeviceIdentity identity;
    identity.vendorId = row.vendorId;
    identity.productId = row.productId;
    identity.kind = row.kind;
    return identity;
}

// The place of `info`'s row in `order`; past the end for an interface that is not ours.
std::size_t RankIn(const std::vector<DeviceKindRow>& order, const InterfaceInfo& info) {
    // Searches the table linearly on each comparison. With rows 0, 1 and 2 where only row 2 is
    // allowed, the order is 2, 0, 1, and a device of row 0 ranks 1.
    const auto row = std::find_if(order.begin(), order.end(),
                                  [&](const DeviceKindRow& r) { return IsOfRow(info, r); });
    return static_cast<std::size_t>(row - order.begin());
}

// `devices` in search order; devices of one row keep their enumeration order.
std::vector<InterfaceInfo> InSearchOrder(std::vector<InterfaceInfo> devices,
                                         const std::vector<DeviceKindRow>& order) {
    std::stable_sort(devices.begin(), devices.end(),
                     [&](const InterfaceInfo& a, const InterfaceInfo& b) {
                         return RankIn(order, a) < RankIn(order, b);
                     });
    return devices;
}

DeviceChoice Named(std::vector<InterfaceInfo> matching, bool all) {
    DeviceChoice choice;
    // Two matches without all give kAmbiguous, with both kept in units so they can be named; one
    // match, or all, gives kChosen.
    choice.code = matching.size() > 1 && !all ? ChoiceCode::kAmbiguous : ChoiceCode::kChosen;
    choice.units = std::move(matching);
    return choice;
}

DeviceChoice FirstUsable(const std::vector<InterfaceInfo>& supported,
                         const FirmwareClaims& claims) {
    DeviceChoice choice;
    for (const InterfaceInfo& info : supported) {
        (Usable(info) ? choice.units : choice.unusable).push_back(info);
    }
    const std::vector<DeviceKindRow> order = SearchOrder(claims);
    choice.units = InSearchOrder(std::move(choice.units), order);
    choice.unusable = InSearchOrder(std::move(choice.unusable), order);
    choice.code = choice.units.empty() ? ChoiceCode::kNoneUsable : ChoiceCode::kChosen;
    return choice;
}

}  // namespace

std::vector<DeviceKindRow> SearchOrder(const FirmwareClaims& claims) {
    std::vector<DeviceKindRow> order(kDeviceKindTable.begin(), kDeviceKindTable.end());
    std::stable_partition(order.begin(), order.end(), [&](const DeviceKindRow& row) {
        return claims.Allows(IdentityOfRow(row));
    });
    return order;
}

bool IsOfRow(const InterfaceInfo& info, const DeviceKindRow& row) {
    return info.attributesKnown && info.attributes.vendorId == row.vendorId &&
           info.attributes.productId == row.productId;
}

bool Usable(const InterfaceInfo& info) {
    return KindOfInterface(info).has_value() && info.canOpen && info.capsKnown;
}

DeviceChoice ChooseDevice(const std::vector<InterfaceInfo>& present, const DeviceRequest& request,
                          const FirmwareClaims& claims) {
    const std::vector<InterfaceInfo> supported = SupportedOnly(present);
    // Returns a default DeviceChoice, whose code is kNoDevice.
    if (supported.empty()) return {};
    std::vector<InterfaceInfo> matching = Select(supported, request.selector);
    if (matching.empty()) return {ChoiceCode::kNoMatch, {}, {}};
    // A named or all request skips the usability split, so an unusable match is still chosen.
    if (request.all || !request.selector.Empty()) return Named(std::move(matching), request.all);
    return FirstUsable(matching, claims);
}

FirmwareClaims ClaimsToHonour(const SignatureCheck& check) {
    // Any other state gives default claims, which treat every row alike, so SearchOrder stays in
    // table order.
    return check.state == SignatureState::kGood ? check.claims : FirmwareClaims{};
}

}  // namespace fwu
