// The download flow's trust step: the refusals that the loaded file's signature check calls
// for, made before the first report is written.
#pragma once

#include "DownloadFlow.h"
#include "TrustPolicy.h"

namespace fwu {

// Before any device is looked for: true (and the outcome filled as kUntrusted) when a good
// signature by a trusted key is required and the file has none.
bool RefuseUntrusted(const SignatureCheck& check, DownloadOutcome& outcome);

// Once outcome.device is the device found or chosen: true (kWrongDevice) when the file is
// signed for other devices.
bool RefuseWrongDevice(const SignatureCheck& check, DownloadOutcome& outcome);

}  // namespace fwu
