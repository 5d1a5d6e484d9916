// The key and signature readers accept exactly what `minisign -V` accepts: for every variant
// of a file minisign wrote, the verdict and the trusted comment read are minisign's own.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "ImageTestFiles.h"
#include "Minisign.h"
#include "MinisignTool.h"
#include "SignatureVerifier.h"

namespace fwu {
namespace {

using Lines = std::vector<std::string>;

// The file's lines without their LF (the file ends with one).
Lines Split(const std::string& text) {
    Lines lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // An LF right after another LF gives an empty line, so blank lines keep their place.
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string Join(const Lines& lines, const std::string& end = "\n") {
    std::string text;
    // The end string follows every line, the last one included. An LF-ended text therefore comes
    // back unchanged from Join(Split(text)), and passing "\r\n" or "\r" rebuilds the file with
    // those line ends.
    for (const std::string& line : lines) text += line + end;
    return text;
}

Lines With(Lines lines, std::size_t index, const std::string& line) {
    // The lines are taken by value, so the caller's copy is left as it was. at() throws for an
    // index the file does not have.
    lines.at(index) = line;
    return lines;
}

// The base64 line with the unused low bit of its last digit before the padding set.
std::string UnusedBitSet(std::string line) {
    // find_last_not_of skips the '=' padding to reach the last base64 digit.
    char& last = line[line.find_last_not_of('=')];
    // Its value is a multiple of 4 (or 16), so the next character is the next digit.
    last = static_cast<char>(last + 1);
    return line;
}

// minisign's exit status, and the trusted comment when it holds, read as the programs read
// the files.
test::MinisignVerdict Ours(const std::filesystem::path& pub, const std::filesystem::path& sig,
                           const std::string& data) {
    const ReadResult<MinisignPublicKey> key = ReadPublicKeyFile(pub);
    const ReadResult<std::string> sigText = ReadSmallFile(sig);
    // The signature file's read result is checked first, and an unreadable file maps to status 2,
    // the same as a file that does not parse.
    if (!std::holds_alternative<std::string>(sigText)) return {2, {}};
    const ReadResult<MinisignSignature> read = ParseSignature(std::get<std::string>(sigText));
    // A key or signature that does not parse also gives 2; only a parsed pair that fails to verify
    // gives 1.
    if (!std::holds_alternative<MinisignPublicKey>(key) ||
        !std::holds_alternative<MinisignSignature>(read)) {
        return {2, {}};
    }
    // A view of the firmware text's own bytes, so the exact bytes minisign read from fw.hex are
    // the ones verified here.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(data.data()),
                                              data.size());
    const MinisignSignature& signature = std::get<MinisignSignature>(read);
    if (VerifySignature(std::get<MinisignPublicKey>(key), signature, bytes) != Verification::kGood) {
        return {1, {}};
    }
    return {0, signature.trustedComment};
}

class MinisignCompatTest : public testing::Test {
protected:
    void SetUp() override {
        // Skips before making any file. Otherwise it writes the firmware and makes the "maker" key
        // pair, then keeps the public key and signature as lines that each case edits.
        if (!test::MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
        test::WriteFile(dir / "fw.hex", kFirmware);
        keys = std::make_unique<test::MinisignKeys>(dir.Path(), "maker");
        pub = Split(test::ReadFile(keys->PublicKey()));
        sig = Split(test::ReadFile(keys->Sign(dir / "fw.hex", kComment)));
    }

    std::string Signed(const std::string& comment, bool legacy = false) const {
        // Signs into other.minisig, so the signature read in SetUp stays as it was.
        return test::ReadFile(keys->Sign(dir / "fw.hex", comment, legacy, dir / "other.minisig"));
    }

    // Both verdicts on this key and signature text, over the firmware file.
    void ExpectSameVerdict(const std::string& name, const std::string& pubText,
                           const std::string& sigText) const {
        // Both verifiers read the same two files from disk, so every line-end or byte variant
        // reaches them unchanged.
        test::WriteFile(dir / "case.pub", pubText);
        test::WriteFile(dir / "case.minisig", sigText);
        const test::MinisignVerdict theirs =
            test::VerifyWithMinisign(dir / "case.pub", dir / "fw.hex", dir / "case.minisig");
        const test::MinisignVerdict ours = Ours(dir / "case.pub", dir / "case.minisig", kFirmware);
        EXPECT_EQ(ours.status, theirs.status) << name;
        EXPECT_EQ(ours.trustedComment, theirs.trustedComment) << name;
    }

    // Two HEX records: four data bytes at address 0 with checksum F2, and the end record.
    static constexpr const char* kFirmware = ":0400000001020304F2\n:00000001FF\n";
    static constexpr const char* kComment = "for:Chunk8 version:1.4.2";
    test::TempDir dir;
    std::unique_ptr<test::MinisignKeys> keys;
    Lines pub, sig;
};

TEST_F(MinisignCompatTest, SignatureFilesReadAsMinisignReadsThem) {
    // "trusted comment: " is 17 characters and kComment is 24, so trusted is 41 characters long.
    // The 8,190-byte case therefore pads it with 8,149 'a's.
    const std::string trusted = "trusted comment: " + std::string(kComment);
    // The case names show the line order: 0 untrusted comment, 1 signature, 2 trusted comment, 3
    // global signature. The untrusted prefix "untrusted comment: " is 19 characters, so 1003 or
    // 1004 'u's make lines of 1,022 or 1,023 bytes.
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"as written", Join(sig)},
        {"blank line after the fourth", Join(sig) + "\n"},
        {"a fifth line", Join(sig) + "fifth\n"},
        {"20 KB after the fourth line", Join(sig) + std::string(20000, 'x')},
        {"CR LF line ends", Join(sig, "\r\n")},
        {"CR line ends only", Join(sig, "\r")},
        {"no final line end", Join(sig).substr(0, Join(sig).size() - 1)},
        {"trusted comment ends CR CR", Join(With(sig, 2, trusted + "\r\r"))},
        {"text after a CR in the trusted comment", Join(With(sig, 2, trusted + "\r version:9"))},
        {"a CR inside the trusted comment", Join(With(sig, 2, "trusted comment: for:Chunk8\r" + std::string(" x")))},
        {"trailing TAB in the trusted comment", Join(With(sig, 2, trusted + "\t"))},
        {"trusted comment without its prefix", Join(With(sig, 2, "trusted comment:" + std::string(kComment)))},
        {"trusted comment with a NUL", Join(With(sig, 2, trusted + std::string(1, '\0') + "x"))},
        {"trusted comment line of 8,190 bytes", Join(With(sig, 2, trusted + std::string(8190 - trusted.size(), 'a')))},
        {"trusted comment line of 8,191 bytes", Join(With(sig, 2, trusted + std::string(8191 - trusted.size(), 'a')))},
        {"blank line before the trusted comment", Join({sig[0], sig[1], "", sig[2], sig[3]})},
        {"untrusted comment of 1,022 bytes", Join(With(sig, 0, "untrusted comment: " + std::string(1003, 'u')))},
        {"untrusted comment of 1,023 bytes", Join(With(sig, 0, "untrusted comment: " + std::string(1004, 'u')))},
        {"untrusted comment without its prefix", Join(With(sig, 0, "Untrusted comment: x"))},
        {"a CR within the untrusted prefix", Join(With(sig, 0, "untrusted\r comment: x"))},
        {"a CR inside the untrusted comment", Join(With(sig, 0, "untrusted comment: a\rb"))},
        {"untrusted comment with a NUL", Join(With(sig, 0, "untrusted comment: a" + std::string(1, '\0')))},
        {"signature line with one CR", Join(With(sig, 1, sig[1] + "\r"))},
        {"signature line with two CRs", Join(With(sig, 1, sig[1] + "\r\r"))},
        {"signature line with a NUL", Join(With(sig, 1, sig[1] + std::string(1, '\0')))},
        {"signature line with a space", Join(With(sig, 1, sig[1] + " "))},
        {"signature's unused bits set", Join(With(sig, 1, UnusedBitSet(sig[1])))},
        {"global signature's unused bits set", Join(With(sig, 3, UnusedBitSet(sig[3])))},
        {"global signature, NUL, more", Join(With(sig, 3, sig[3] + std::string(1, '\0') + "more"))},
        {"global signature, CR, more", Join(With(sig, 3, sig[3] + "\rmore more"))},
        {"global signature and two bytes more", Join(With(sig, 3, sig[3] + "xx"))},
        {"global signature and ten bytes more", Join(With(sig, 3, sig[3] + "AAAAAAAAAA"))},
        {"global signature without padding", Join(With(sig, 3, sig[3].substr(0, 86)))},
        {"empty fourth line", Join(With(sig, 3, ""))},
        {"no fourth line", Join({sig[0], sig[1], sig[2]})},
        {"only the first line", Join({sig[0]})},
        {"empty file", ""},
        {"a comment signed up to a CR", Join(With(Split(Signed("for:Chunk8")), 2, "trusted comment: for:Chunk8\r x"))},
        {"a signed trusted comment of 4,000 bytes", Signed(std::string(4000, 'c'))},
        {"the legacy form", Signed(kComment, true)},
    };
    // The key stays as written, so only the signature text varies. Each case needs only that both
    // verdicts agree; the test does not fix which variants are accepted.
    for (const auto& c : cases) ExpectSameVerdict(c.name, Join(pub), c.text);
}

TEST_F(MinisignCompatTest, KeyFilesReadAsMinisignReadsThem) {
    // A second key pair, made in the same folder. Its public key is well formed but did not make
    // the signature.
    const test::MinisignKeys other(dir.Path(), "other");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"as written", Join(pub)},
        {"trailing blank line", Join(pub) + "\n"},
        {"a third line", Join(pub) + "third\n" + std::string(20000, 'x')},
        {"CR LF line ends", Join(pub, "\r\n")},
        {"no final line end", Join(pub).substr(0, Join(pub).size() - 1)},
        {"any first line", Join(With(pub, 0, "my key"))},
        {"empty first line", Join(With(pub, 0, ""))},
        {"first line with a NUL", Join(With(pub, 0, "untrusted" + std::string(1, '\0')))},
        {"first line of 1,022 bytes", Join(With(pub, 0, std::string(1022, 'k')))},
        {"first line of 1,023 bytes", Join(With(pub, 0, std::string(1023, 'k')))},
        {"key line, CR, more", Join(With(pub, 1, pub[1] + "\rmore"))},
        {"key line, CRs", Join(With(pub, 1, pub[1] + "\r\r\r\r\r"))},
        {"key line, NUL, more", Join(With(pub, 1, pub[1] + std::string(1, '\0') + "more"))},
        {"key line and a byte more", Join(With(pub, 1, pub[1] + "x"))},
        {"key line after a space", Join(With(pub, 1, " " + pub[1]))},
        {"blank line before the key", "\n" + Join(pub)},
        {"only the key line", Join({pub[1]})},
        {"only the first line", Join({pub[0]})},
        {"empty file", ""},
        {"the other key", test::ReadFile(other.PublicKey())},
    };
    // Here the signature stays as written and only the key text varies.
    for (const auto& c : cases) ExpectSameVerdict(c.name, c.text, Join(sig));
}

}  // namespace
}  // namespace fwu
