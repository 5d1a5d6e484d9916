// The minisign readers, the verifier and the trusted comment's words, against keys and
// signatures that the minisign program makes at test time.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "FirmwareClaims.h"
#include "ImageTestFiles.h"
#include "Minisign.h"
#include "MinisignTool.h"
#include "SignatureVerifier.h"

namespace fwu {
namespace {

// On a ReadError it records a gtest failure and returns a default T held in a static, so the test
// goes on to its other checks instead of stopping.
template <typename T>
const T& Value(const ReadResult<T>& result) {
    if (const auto* error = std::get_if<ReadError>(&result)) {
        ADD_FAILURE() << error->text;
        static const T empty{};
        return empty;
    }
    return std::get<T>(result);
}

template <typename T>
std::string Error(const ReadResult<T>& result) {
    const auto* error = std::get_if<ReadError>(&result);
    // "(read fine)" makes a search for an expected error fail with a readable message when parsing
    // succeeded.
    return error ? error->text : "(read fine)";
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
    // Views the string's bytes in place, without a copy; the span is good only while `text` lives.
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One key pair, a second one, and a file signed in both forms, made once for the suite.
class SignatureTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for the suite; without minisign `dir` stays null and SetUp skips every test.
        if (!test::MinisignAvailable()) return;
        dir = std::make_unique<test::TempDir>();
        test::WriteFile(*dir / "fw.hex", kFirmware);
        const test::MinisignKeys maker(dir->Path(), "maker");
        const test::MinisignKeys other(dir->Path(), "other");
        makerPub = test::ReadFile(maker.PublicKey());
        otherPub = test::ReadFile(other.PublicKey());
        // The default form is the hashed one, checked as SignedData::kHash; the second argument
        // becomes the trusted comment.
        hashed = test::ReadFile(maker.Sign(*dir / "fw.hex", "for:Chunk8 version:1.4.2"));
        // The `true` asks for the whole-file form, written to its own file fw.legacy.
        legacy = test::ReadFile(maker.Sign(*dir / "fw.hex", "legacy", true, *dir / "fw.legacy"));
        // Signed by the second key with an empty comment, to its own file, for the other-key
        // checks.
        byOther = test::ReadFile(other.Sign(*dir / "fw.hex", "", false, *dir / "fw.other"));
    }
    static void TearDownTestSuite() { dir.reset(); }
    void SetUp() override {
        if (!dir) GTEST_SKIP() << "minisign is not installed";
    }

    static Verification Verify(const std::string& pub, const std::string& sig,
                               const std::string& data = kFirmware) {
        // Parses both, then verifies; a failed parse has already failed the test through Value,
        // and verification runs on defaults.
        return VerifySignature(Value(ParsePublicKey(pub)), Value(ParseSignature(sig)), Bytes(data));
    }

    static constexpr const char* kFirmware = ":0400000001020304F2\n:00000001FF\n";
    static inline std::unique_ptr<test::TempDir> dir;
    static inline std::string makerPub, otherPub, hashed, legacy, byOther;
};

// Line `index` of `text` (its lines end with LF) replaced.
std::string WithLine(const std::string& text, std::size_t index, const std::string& line) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    lines.at(index) = line;
    std::string joined;
    for (const std::string& l : lines) joined += l + "\n";
    return joined;
}

std::string Line(const std::string& text, std::size_t index) {
    std::size_t start = 0;
    // Skips `index` LFs from the start and returns that line without its LF.
    for (std::size_t i = 0; i < index; ++i) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) - start);
}

TEST_F(SignatureTest, ReadsWhatMinisignWrites) {
    const MinisignPublicKey key = Value(ParsePublicKey(makerPub));
    const MinisignSignature sig = Value(ParseSignature(hashed));
    EXPECT_EQ(key.keyId, sig.keyId);
    EXPECT_EQ("minisign public key " + KeyIdText(key.keyId), key.untrustedComment);
    EXPECT_EQ(sig.signedData, SignedData::kHash);
    EXPECT_EQ(sig.trustedComment, "for:Chunk8 version:1.4.2");
    EXPECT_EQ(Value(ParseSignature(legacy)).signedData, SignedData::kWholeFile);
    // CR LF line ends, as an editor on Windows may leave them, and no final line end.
    std::string crlf;
    for (char c : hashed) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // Dropping the last two characters removes the final CR LF, so the text ends without a line
    // end.
    crlf.resize(crlf.size() - 2);
    EXPECT_EQ(Value(ParseSignature(crlf)).trustedComment, sig.trustedComment);
}

TEST_F(SignatureTest, GoodInBothFormsAndEveryChangeRefused) {
    EXPECT_EQ(Verify(makerPub, hashed), Verification::kGood);
    EXPECT_EQ(Verify(makerPub, legacy), Verification::kGood);
    std::string changed = kFirmware;
    // Byte 5 of kFirmware is a '0' digit of the first record's address; flipping its low bit turns
    // it into '1', a one-byte change.
    changed[5] ^= 0x01;
    EXPECT_EQ(Verify(makerPub, hashed, changed), Verification::kDataChanged);
    EXPECT_EQ(Verify(makerPub, legacy, changed), Verification::kDataChanged);
    // One extra LF at the end also counts as changed data.
    EXPECT_EQ(Verify(makerPub, hashed, std::string(kFirmware) + "\n"), Verification::kDataChanged);
    // Only the trusted comment changes, which the global signature covers, so the verdict is
    // kCommentChanged rather than kDataChanged.
    const std::string otherComment = WithLine(hashed, 2, "trusted comment: for:Block64 version:1.4.2");
    EXPECT_EQ(Verify(makerPub, otherComment), Verification::kCommentChanged);
    EXPECT_EQ(Verify(makerPub, byOther), Verification::kOtherKey);
    EXPECT_EQ(Verify(otherPub, hashed), Verification::kOtherKey);
}

TEST_F(SignatureTest, AKeyWithTheRightIdButOtherKeyBytesDoesNotVerify) {
    // The signer's key ID on the other key: only the Ed25519 check can tell them apart.
    MinisignPublicKey impostor = Value(ParsePublicKey(otherPub));
    // Matching IDs get past the key-ID comparison, so the Ed25519 check runs and fails as changed
    // data, not as another key.
    impostor.keyId = Value(ParseSignature(hashed)).keyId;
    EXPECT_EQ(VerifySignature(impostor, Value(ParseSignature(hashed)), Bytes(kFirmware)),
              Verification::kDataChanged);
}

TEST_F(SignatureTest, DamagedSignatureFilesSayWhatIsWrong) {
    struct Case {
        std::string text;
        std::string error;
    } cases[] = {
        {"", "empty"},
        {hashed.substr(0, hashed.find('\n', hashed.find('\n') + 1) + 1), "ends after line 2 of 4"},
        {"untrusted comment: x", "line 1: the file ends within it"},
        {WithLine(hashed, 0, "untrusted comment: " + std::string(5000, 'a')), "line 1: longer than 1022 bytes"},
        {WithLine(hashed, 2, "trusted comment: " + std::string(9000, 'a')), "line 3: longer than 8190 bytes"},
        {WithLine(hashed, 0, "comment: x"), "line 1: does not start with \"untrusted comment: \""},
        {WithLine(hashed, 2, "comment: x"), "line 3: does not start with \"trusted comment: \""},
        {WithLine(hashed, 1, "RWQ="), "line 2: not the base64 of a 74-byte signature"},
        {WithLine(hashed, 1, "%%%%"), "line 2: not the base64 of a 74-byte signature"},
        {WithLine(hashed, 1, "RX" + Line(hashed, 1).substr(2)), "line 2: unknown signature algorithm"},
        {WithLine(hashed, 3, "AAAA"), "line 4: not the base64 of a 64-byte global signature"},
        {std::string("\x7f" "ELF\0\x01\x02\n\n\n\n", 11), "line 1: holds a NUL byte"},
        {WithLine(hashed, 2, std::string("trusted comment: a\0b", 20)), "line 3: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        // The expected text need only appear within the error; a text that parses yields "(read
        // fine)" and fails.
        EXPECT_NE(Error(ParseSignature(c.text)).find(c.error), std::string::npos)
            << "got: " << Error(ParseSignature(c.text)) << "\nwanted: " << c.error;
    }
}

TEST_F(SignatureTest, APubThatIsNoKeyIsRefused) {
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {hashed, "line 2: not the base64 of a 42-byte public key"},
        {WithLine(makerPub, 1, Line(hashed, 1)), "line 2: not the base64 of a 42-byte public key"},
        {WithLine(makerPub, 1, std::string(56, 'A')), "line 2: not an Ed25519 public key"},
        {"untrusted comment: minisign public key\n", "ends after line 1 of 2"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(Error(ParsePublicKey(c.text)).find(c.error), std::string::npos)
            << "got: " << Error(ParsePublicKey(c.text)) << "\nwanted: " << c.error;
    }
    const ReadResult<MinisignPublicKey> missing = ReadPublicKeyFile(*dir / "none.pub");
    // A missing key file's error carries its name and "cannot open:".
    EXPECT_NE(Error(missing).find("none.pub: cannot open:"), std::string::npos) << Error(missing);
}

TEST(FirmwareClaims, ReadsForAndVersionAndIgnoresOtherWords) {
    // Spaces and tabs both separate words; timestamp:, file: and the trailing word carry no claim
    // and are ignored.
    const FirmwareClaims claims =
        ParseTrustedComment("timestamp:1700000000\tfile:fw.hex for:block64,1D79:0x0102 version:1.4.2\thashed");
    EXPECT_EQ(claims.version, "1.4.2");
    // for: takes kinds and vendor:product pairs separated by commas, shown back as written and
    // joined with ", ".
    EXPECT_EQ(claims.DevicesText(), "block64, 1D79:0x0102");
    const FirmwareClaims plain = ParseTrustedComment("timestamp:1700000000\tfile:fw.hex");
    EXPECT_FALSE(plain.listsDevices);
    // Without a for: word nothing is listed, and the first case below shows any device allowed.
    EXPECT_EQ(plain.DevicesText(), "any supported device");

    const auto device = [](std::uint16_t vid, std::uint16_t pid) {
        DeviceIdentity id;
        id.vendorId = vid;
        id.productId = pid;
        // The kind comes from the device table, so a for: that names a kind can match.
        id.kind = KindOf(vid, pid);
        return id;
    };
    const struct {
        const char* comment;
        DeviceIdentity device;
        bool allowed;
    } cases[] = {
        {"file:x", device(0x0F0D, 0x0055), true},
        {"for:Chunk8", device(0x1D79, 0x0101), true},
        {"for:Chunk8", device(0x0F0D, 0x0055), false},
        {"for:ADDRESSED32", device(0x1D79, 0x0110), true},  // a kind covers all its rows
        {"for:1d79:0102", device(0x1D79, 0x0110), false},   // a pair only itself
        {"for:1d79:0102", device(0x1D79, 0x0102), true},
        {"for:", device(0x1D79, 0x0102), false},
        {"for:nonsense,1d79", device(0x1D79, 0x0102), false},
        {"for:Block64 for:Chunk8", device(0x1D79, 0x0101), false},  // a second for: refuses
    };
    for (const auto& c : cases) {
        // Here an empty for:, a list with an entry it cannot read, or a second for: allows no
        // device.
        EXPECT_EQ(ParseTrustedComment(c.comment).Allows(c.device), c.allowed) << c.comment;
    }
}

}  // namespace
}  // namespace fwu
