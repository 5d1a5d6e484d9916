// Which attached devices a download uses: the one decision behind Download in the dialog and
// the window, the window's device line, and `flash` (one device, --all, --device, --serial,
// --port, --wait). Made from a listing alone: choosing opens nothing.
#pragma once

#include <vector>

#include "DeviceIdentity.h"
#include "DeviceKinds.h"
#include "FirmwareClaims.h"
#include "HidTransport.h"
#include "TrustPolicy.h"

namespace fwu {

struct DeviceRequest {
    DeviceSelector selector;  // empty: any supported device
    bool all = false;         // every device the selector matches, not one
};

enum class ChoiceCode {
    kChosen,      // `units` holds what to flash
    kNoDevice,    // no supported device is present
    kNoMatch,     // supported devices are present, but none matches the selector
    kNoneUsable,  // supported devices are present, but the listing says none can be used now
    kAmbiguous,   // the selector matches several and `all` is not asked for: nothing is chosen
};

struct DeviceChoice {
    ChoiceCode code = ChoiceCode::kNoDevice;
    // kChosen, with `all` or a selector: every matching supported device, in enumeration
    // order, usable or not (its opening then tells the user what is wrong with it).
    // kChosen otherwise: the usable devices in the order a search tries them; the first is
    // the one flashed, a later one only when those before it no longer open.
    // kAmbiguous: the devices that match, to name them.
    std::vector<InterfaceInfo> units;
    // Without `all` or a selector: the supported devices that the listing says cannot be
    // used (see Usable), in search order.
    std::vector<InterfaceInfo> unusable;
};

// The rows of the device kind table in the order a search tries them: the rows of the
// devices `claims` allows, then the others, each group in table order. Without a for: word
// that is the table order.
std::vector<DeviceKindRow> SearchOrder(const FirmwareClaims& claims);

// Whether the listed IDs of `info` are those of `row`.
bool IsOfRow(const InterfaceInfo& info, const DeviceKindRow& row);

// Whether the listing says `info` can be flashed now: a supported device that opens, whose
// attributes and capabilities can be read.
bool Usable(const InterfaceInfo& info);

// The devices of `present` (a listing, in enumeration order) that `request` means. One
// device, without a selector: the first usable device in SearchOrder(claims), and among
// devices of one row the first in enumeration order; so a unit the file is for is chosen
// before one it is not for, which the download would refuse. Interfaces that are not
// supported devices are never chosen.
DeviceChoice ChooseDevice(const std::vector<InterfaceInfo>& present, const DeviceRequest& request,
                          const FirmwareClaims& claims);

// The claims a choice goes by: those of a good signature by a trusted key, and none (every
// device alike) for any other file, which the trust step refuses or lets go anywhere.
FirmwareClaims ClaimsToHonour(const SignatureCheck& check);

}  // namespace fwu
