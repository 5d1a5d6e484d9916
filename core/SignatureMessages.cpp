/*
 * Builds the messages shown for a SignatureCheck. One is a one-line summary of its state; the
 * others explain why a file was refused as untrusted or as made for another device.
 * UntrustedReason joins WhyUntrusted, advice chosen by the state, WhereKeysGo and RequiredBecause
 * into one paragraph. Each text is built only from the check's fields and the device's name, and
 * none of them is changed.
 */
#include "SignatureMessages.h"

#include "DownloadMessages.h"

namespace fwu {

std::string SignatureSummary(const SignatureCheck& check) {
    switch (check.state) {
        case SignatureState::kNone: return "none (" + check.signatureFile + ")";
        // Only a good signature falls through to the detailed text below; every other state
        // returns its short form here.
        case SignatureState::kGood: break;
        case SignatureState::kBad: return "bad: " + check.reason;
        case SignatureState::kUnknownKey: return "unknown key: " + check.reason;
        case SignatureState::kUnreadable: return "unreadable: " + check.reason;
    }
    std::string text = "good, key " + check.keyId;
    // An empty key comment or version leaves its part out, but the for: devices are always
    // appended.
    if (!check.keyComment.empty()) text += " (" + check.keyComment + ")";
    if (!check.claims.version.empty()) text += ", version " + check.claims.version;
    return text + ", for " + check.claims.DevicesText();
}

std::string SignatureLine(const SignatureCheck& check) {
    return "Signature: " + SignatureSummary(check) + "\n";
}

std::string WhereKeysGo(const SignatureCheck& check) {
    // An unknown key's reason says it already.
    std::string text = check.noTrustedKey && check.state != SignatureState::kUnknownKey
                           ? "No trusted key is installed. Trusted keys are minisign .pub files"
                           : "Trusted keys are minisign .pub files";
    if (!check.keysFolder.empty()) text += " in " + check.keysFolder;
    return text + ".";
}

namespace {

std::string WhyUntrusted(const SignatureCheck& check) {
    switch (check.state) {
        case SignatureState::kNone:
            return check.firmwareFile + " has no signature (" + check.signatureFile + ")";
        case SignatureState::kUnknownKey:
            return check.firmwareFile + " is " + check.reason;
        case SignatureState::kBad:
        case SignatureState::kUnreadable:
        // Bad and unreadable signatures, and a good one if it ever reaches here, all read as
        // "file: reason".
        case SignatureState::kGood: break;
    }
    return check.firmwareFile + ": " + check.reason;
}

// The sources that made signatures required, so that a refusal says which one to mend.
std::string RequiredBecause(const SignatureCheck& check) {
    if (check.trustWarnings.empty()) return {};
    std::string text = " Signatures are required: ";
    for (std::size_t i = 0; i < check.trustWarnings.size(); ++i) {
        // The first source gets no separator; each later one is preceded by "; ".
        text += (i == 0 ? "" : "; ") + check.trustWarnings[i];
    }
    return text + ".";
}

}  // namespace

std::string UntrustedReason(const SignatureCheck& check) {
    std::string text = WhyUntrusted(check) + ". Only files signed by a trusted key are flashed. ";
    // A missing or unknown-key signature can be mended by installing the maker's key, so both get
    // that advice; a bad or unreadable one only by fetching the file and its signature again.
    if (check.state == SignatureState::kUnknownKey || check.state == SignatureState::kNone) {
        text += "Get the signed file and its .minisig from the firmware's maker, or install "
                "the maker's public key. ";
    } else {
        text += "Get the file and its .minisig again from the firmware's maker. ";
    }
    return text + WhereKeysGo(check) + RequiredBecause(check);
}

// Names both sides of the mismatch, the devices the signature lists and the connected one, so the
// user can tell which to change.
std::string WrongDeviceReason(const SignatureCheck& check, const DeviceIdentity& device) {
    return check.firmwareFile + " is signed for " + check.claims.DevicesText() + ", not for " +
           DeviceName(device) + ". Connect a device the file is made for, or use the file made "
           "for this device.";
}

}  // namespace fwu
