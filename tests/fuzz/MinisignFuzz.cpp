// libFuzzer target for the minisign key and signature readers and the trusted comment's
// words. Besides crashes and sanitizer findings it checks what must hold for any input: a
// read value keeps no NUL, CR or LF in its comments, what follows the read limit changes
// nothing, and a
// signature that reads is checked against a key without trouble (and never holds: the seed
// key did not sign the fuzzed bytes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "FirmwareClaims.h"
#include "Minisign.h"
#include "SignatureVerifier.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const fwu::MinisignPublicKey& SomeKey() {
    static const fwu::MinisignPublicKey key = [] {
        fwu::MinisignPublicKey made;
        made.keyId.fill(0x41);
        made.key.fill(0x42);
        return made;
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const fwu::ReadResult<fwu::MinisignSignature> signature = fwu::ParseSignature(text);
    if (const auto* read = std::get_if<fwu::MinisignSignature>(&signature)) {
        Require(read->trustedComment.find_first_of(std::string("\0\r\n", 3)) == std::string::npos);
        Require(read->untrustedComment.find_first_of(std::string("\0\r\n", 3)) == std::string::npos);
        (void)fwu::ParseTrustedComment(read->trustedComment).DevicesText();
        fwu::MinisignPublicKey key = SomeKey();
        key.keyId = read->keyId;
        const std::span<const std::uint8_t> bytes(data, size);
        Require(fwu::VerifySignature(key, *read, bytes) != fwu::Verification::kGood);
    } else {
        Require(!std::get<fwu::ReadError>(signature).text.empty());
    }
    const fwu::ReadResult<fwu::MinisignPublicKey> key = fwu::ParsePublicKey(text);
    if (size > fwu::kMinisignReadLimit) {
        const std::string_view read(text.data(), fwu::kMinisignReadLimit);
        Require(std::holds_alternative<fwu::MinisignSignature>(fwu::ParseSignature(read)) ==
                std::holds_alternative<fwu::MinisignSignature>(signature));
        Require(std::holds_alternative<fwu::MinisignPublicKey>(fwu::ParsePublicKey(read)) ==
                std::holds_alternative<fwu::MinisignPublicKey>(key));
    }
    (void)fwu::ParseTrustedComment(text).DevicesText();
    return 0;
}
