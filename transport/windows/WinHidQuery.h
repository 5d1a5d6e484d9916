// Reading what a HID interface says about itself, through any open handle to it.
#pragma once

#include "HidTransport.h"
#include "WinHidApi.h"

namespace fwu::win {

// HidD_GetAttributes.
bool QueryAttributes(HANDLE device, HidAttributes& out);

// HidD_GetPreparsedData + HidP_GetCaps; the preparsed data are released before returning.
bool QueryCaps(HANDLE device, HidCaps& out);

}  // namespace fwu::win
