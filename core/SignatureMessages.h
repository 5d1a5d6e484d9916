// The words every program uses for signatures: the Signature: line and the reasons of the
// trust step's refusals, each naming the file or device and what to do.
#pragma once

#include <string>

#include "DeviceIdentity.h"
#include "TrustPolicy.h"

namespace fwu {

// The state in a line, for info and the windows: "good, key 8A3F21C0D94E7B15 (maker 2026),
// version 1.4.2, for Chunk8", "none (fw.hex.minisig)", "bad: the file does not match ...",
// "unknown key: signed by key ..., which is not a trusted key", "unreadable: ...".
std::string SignatureSummary(const SignatureCheck& check);

// The Signature: line of info, flash, verify and the page: "Signature: good, key ...\n".
std::string SignatureLine(const SignatureCheck& check);

// Why an untrusted file is refused, and what to do.
std::string UntrustedReason(const SignatureCheck& check);

// Why a signed file is refused for `device`, and what to do.
std::string WrongDeviceReason(const SignatureCheck& check, const DeviceIdentity& device);

// Where trusted keys are looked for, and how to add one, for a message.
std::string WhereKeysGo(const SignatureCheck& check);

}  // namespace fwu
