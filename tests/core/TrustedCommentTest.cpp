// The one reader of a signature's trusted comment, the form a file may be read in, and the
// order of release versions: tables of cases, each with what a program does with it.
#include <gtest/gtest.h>

#include "FileForm.h"
#include "FirmwareClaims.h"
#include "VersionOrder.h"

namespace fwu {
namespace {

// The table shows the reading rules: an empty comment, or minisign's own timestamp, file and
// hashed words, claims any supported device; keys match in any case; tabs and runs of spaces
// separate words and surrounding space is ignored; an earlier word's problem is the one reported,
// so version: 1.4 gives an empty value rather than a complaint about 1.4.
TEST(TrustedComment, WordsAreReadInAnyCaseAndAnythingNotUnderstoodRefuses) {
    const struct {
        const char* comment;
        CommentProblem problem;
        const char* named;  // in problemText; or the devices / version / format read
    } cases[] = {
        {"", CommentProblem::kNone, "any supported device"},
        {"timestamp:1700000000\tfile:fw.hex\thashed", CommentProblem::kNone, "any supported device"},
        {"timestamp:1700000000\tfile:fw.hex", CommentProblem::kNone, "any supported device"},
        {"For:Chunk8", CommentProblem::kNone, "Chunk8"},
        {"FOR:chunk8 VERSION:1.4.2", CommentProblem::kNone, "chunk8"},
        {"  for:Block64,1d79:0102\t\tversion:2 ", CommentProblem::kNone, "Block64, 1d79:0102"},
        {"fro:Chunk8", CommentProblem::kUnknownKey, "the word fro: is not one"},
        {"for:Chunk8 Version:1 vendor:x", CommentProblem::kUnknownKey, "the word vendor: is not one"},
        {":Chunk8", CommentProblem::kUnknownKey, "the word : is not one"},
        {"for Chunk8", CommentProblem::kNotAWord, "the word for is no KEY:VALUE word"},
        {"timestamp:1\tfile:my fw.hex", CommentProblem::kNotAWord, "the word fw.hex is no"},
        {"for:Block64 for:Chunk8", CommentProblem::kRepeatedKey, "the word for: is given twice"},
        {"version:1 VERSION:2", CommentProblem::kRepeatedKey, "the word VERSION: is given twice"},
        {"file:a file:b", CommentProblem::kRepeatedKey, "the word file: is given twice"},
        {"for:", CommentProblem::kEmptyValue, "the word for: has no value"},
        {"version: 1.4", CommentProblem::kEmptyValue, "the word version: has no value"},
        {"for:Block64,", CommentProblem::kEmptyItem, "the word for:Block64, has an empty item"},
        {"for:,Block64", CommentProblem::kEmptyItem, "has an empty item"},
        {"for:Block64,,Chunk8", CommentProblem::kEmptyItem, "has an empty item"},
        {"format:elf", CommentProblem::kBadFormat, "the word format:elf names no form"},
        {"format:hex,bin", CommentProblem::kBadFormat, "names no form"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.comment);
        const FirmwareClaims claims = ParseTrustedComment(c.comment);
        EXPECT_EQ(claims.problem, c.problem) << claims.problemText;
        // Understood holds exactly when no problem was recorded, in every case of the table.
        EXPECT_EQ(claims.Understood(), c.problem == CommentProblem::kNone);
        // An understood comment is checked by its device list, which joins several for items with
        // a comma and a space; a refused one is checked by its problem text.
        const std::string said = claims.Understood() ? claims.DevicesText() : claims.problemText;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
    }
}

// Keys are stored in lower case and in the order written while values keep their spelling; the
// bare hashed word yields no entry, format is read in any case, and without a format word no form
// is claimed.
TEST(TrustedComment, TheWordsReadAreKeptWithTheirKeysInLowerCase) {
    const FirmwareClaims claims =
        ParseTrustedComment("timestamp:17\tfile:fw.hex\thashed Version:1.5.0-rc1 FORMAT:Hex for:1D79:0101");
    ASSERT_TRUE(claims.Understood()) << claims.problemText;
    EXPECT_EQ(claims.version, "1.5.0-rc1");
    EXPECT_EQ(claims.form, FileForm::kHex);
    EXPECT_EQ(claims.forList, std::vector<std::string>{"1D79:0101"});
    std::string words;
    for (const TrustedWord& word : claims.words) words += word.key + "=" + word.value + ";";
    EXPECT_EQ(words, "timestamp=17;file=fw.hex;version=1.5.0-rc1;format=Hex;for=1D79:0101;");
    EXPECT_EQ(ParseTrustedComment("format:BIN").form, FileForm::kBin);
    EXPECT_EQ(ParseTrustedComment("version:1").form, std::nullopt);
}

// A comment with no for word allows any device, here one built from the Chunk8 IDs; one that is
// not understood allows none, even when its only fault is a for word repeated with the same value.
TEST(TrustedComment, ACommentNotUnderstoodAllowsNoDevice) {
    DeviceIdentity chunk8;
    chunk8.vendorId = 0x1D79;
    chunk8.productId = 0x0101;
    chunk8.kind = KindOf(chunk8.vendorId, chunk8.productId);
    EXPECT_TRUE(ParseTrustedComment("version:1").Allows(chunk8));
    EXPECT_FALSE(ParseTrustedComment("fro:Block64").Allows(chunk8));
    EXPECT_FALSE(ParseTrustedComment("for:Chunk8 for:Chunk8").Allows(chunk8));
}

// The data record carries 4 bytes at address 0 with checksum F2: 04+00+00+00+01+02+03+04 is 0E,
// whose two's complement in a byte is F2; the end record's 01 likewise gives FF.
TEST(FileForm, HexTextIsRecordsFromTheFirstLineToTheEndRecord) {
    const std::string data = ":0400000001020304F2";
    const std::string end = ":00000001FF";
    const struct {
        const char* name;
        std::string bytes;
        bool hex;
    } cases[] = {
        {"records and end", data + "\n" + end + "\n", true},
        {"CR LF, lower case", ":0400000001020304f2\r\n:00000001ff\r\n", true},
        {"only the end record", end, true},
        {"cut short", data + "\n" + data, true},
        {"blank lines and trailing spaces", "\n" + data + "  \n\n" + end + "\n", true},
        {"anything after the end record", data + "\n" + end + "\n" + std::string("\0\xff junk", 7), true},
        {"a comment line first", "; made by hand\n" + data + "\n" + end, false},
        {"a byte count that does not fit", ":0500000001020304F2\n" + end, false},
        {"a digit that is none", ":04000000010203G4F2\n" + end, false},
        {"too short for a record", ":000000\n", false},
        {"binary", std::string("\x02\x00\xff\x10", 4), false},
        {"empty", "", false},
        {"a colon and binary", std::string(":\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b", 12), false},
    };
    // The cases show that the first non-blank line must be a record, that a missing end record or
    // bytes after it still count as HEX text, and that a record whose length or digits do not hold
    // is refused; strings holding a NUL are built with an explicit length so the NUL is kept.
    for (const auto& c : cases) {
        EXPECT_EQ(IsHexText(c.bytes), c.hex) << c.name;
    }
}

// Without a signed form the bytes decide, and HEX text may not be read as raw; a signed form that
// differs from the one asked for is refused and named, and a signed raw form lets even HEX-looking
// bytes through.
TEST(FileForm, ASignedFormDecidesAndWithoutOneHexTextIsNeverRaw) {
    const std::string hex = ":0400000001020304F2\n:00000001FF\n";
    const std::string raw("\x01\x02\x03\x04", 4);
    const struct {
        FileForm form;
        std::optional<FileForm> signedForm;
        const std::string* bytes;
        const char* refusal;  // empty: may be read so
    } cases[] = {
        {FileForm::kHex, std::nullopt, &hex, ""},
        {FileForm::kBin, std::nullopt, &raw, ""},
        {FileForm::kBin, std::nullopt, &hex, "fw.bin: the file is Intel HEX text, not a raw image"},
        {FileForm::kBin, FileForm::kHex, &raw, "fw.bin: signed as Intel HEX text (format:hex)"},
        {FileForm::kHex, FileForm::kBin, &hex, "fw.bin: signed as a raw image (format:bin)"},
        {FileForm::kBin, FileForm::kBin, &hex, ""},  // the signer meant these bytes as they are
        {FileForm::kHex, FileForm::kHex, &hex, ""},
    };
    for (const auto& c : cases) {
        const std::string refusal = FormRefusal("fw.bin", c.form, c.signedForm, *c.bytes);
        if (*c.refusal == '\0') {
            EXPECT_EQ(refusal, "");
        } else {
            // find returning 0 means the refusal begins with the expected text, file name first.
            EXPECT_EQ(refusal.find(c.refusal), 0u) << refusal;
        }
    }
}

TEST(VersionOrder, ReleasesRankAsSemanticVersioningSays) {
    // Each one older than the next.
    const char* ascending[] = {"",          "0.9",       "1.4.2",     "1.4.10",    "1.5.0-alpha",
                               "1.5.0-alpha.1", "1.5.0-alpha.beta", "1.5.0-rc.2", "1.5.0-rc.10",
                               "1.5.0-rc1", "1.5.0",     "1.10.0",    "2.0.0"};
    // Each neighbouring pair is compared both ways, so the order must hold in reverse as well as
    // ascending.
    for (std::size_t i = 0; i + 1 < std::size(ascending); ++i) {
        EXPECT_LT(CompareVersions(ascending[i], ascending[i + 1]), 0) << ascending[i] << " < " << ascending[i + 1];
        EXPECT_GT(CompareVersions(ascending[i + 1], ascending[i]), 0) << ascending[i + 1] << " > " << ascending[i];
    }
    // Build metadata after + is ignored and leading zeros do not change a number; a part of twenty
    // nines, past the range of a 64-bit integer, still ranks above 2.
    EXPECT_EQ(CompareVersions("1.5.0+build.7", "1.5.0"), 0);
    EXPECT_EQ(CompareVersions("1.05.0", "1.5.0"), 0);
    EXPECT_GT(CompareVersions("1.4.99999999999999999999", "1.4.2"), 0);  // no overflow
}

}  // namespace
}  // namespace fwu
