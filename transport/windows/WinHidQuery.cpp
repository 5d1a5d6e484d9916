/*
 * Reads a HID interface's vendor, product and version IDs and its output report length through any
 * open handle, returning false when the system call fails.
 */
#include "WinHidQuery.h"

#include "WinHandles.h"

namespace fwu::win {

bool QueryAttributes(HANDLE device, HidAttributes& out) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!::HidD_GetAttributes(device, &attributes)) return false;
    out.vendorId = attributes.VendorID;
    out.productId = attributes.ProductID;
    out.versionNumber = attributes.VersionNumber;
    return true;
}

bool QueryCaps(HANDLE device, HidCaps& out) {
    PHIDP_PREPARSED_DATA raw = nullptr;
    if (!::HidD_GetPreparsedData(device, &raw)) return false;
    // Holding the preparsed data here frees them on both returns below.
    UniquePreparsedData preparsed(raw);
    HIDP_CAPS caps{};
    if (::HidP_GetCaps(preparsed.Get(), &caps) != HIDP_STATUS_SUCCESS) return false;
    out.outputReportByteLength = caps.OutputReportByteLength;
    return true;
}

}  // namespace fwu::win
