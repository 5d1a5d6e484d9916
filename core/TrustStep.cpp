/*
 * Two refusals that each fill the outcome's code and reason and return true when they refuse;
 * RefuseWrongDevice judges only good signatures, leaving any other state to RefuseUntrusted and
 * the policy.
 */
#include "TrustStep.h"

#include "SignatureMessages.h"

namespace fwu {

bool RefuseUntrusted(const SignatureCheck& check, DownloadOutcome& outcome) {
    if (!check.Refused()) return false;
    outcome.code = DownloadCode::kUntrusted;
    outcome.reason = UntrustedReason(check);
    return true;
}

bool RefuseWrongDevice(const SignatureCheck& check, DownloadOutcome& outcome) {
    if (check.state != SignatureState::kGood || check.claims.Allows(outcome.device)) return false;
    outcome.code = DownloadCode::kWrongDevice;
    outcome.reason = WrongDeviceReason(check, outcome.device);
    outcome.reportsTotal = 0;
    return true;
}

}  // namespace fwu
