// The trust policy on the command line: verify, info's Signature: line, and flash in its
// forms refusing with exit status 5, against keys and signatures minisign makes at test time.
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <memory>

#include "CliFixture.h"
#include "MinisignTool.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class SigningTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        if (!MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
        // Both key pairs go in the test's folder; only maker's public key is ever passed as
        // trusted, so other's signatures are valid but untrusted.
        maker = std::make_unique<MinisignKeys>(std::filesystem::path(Path("")), "maker");
        other = std::make_unique<MinisignKeys>(std::filesystem::path(Path("")), "other");
    }
    // Only maker's key is trusted; each call adds it to the command.
    std::vector<std::string> Trusting(std::vector<std::string> arguments) {
        arguments.push_back("--trusted-key");
        arguments.push_back(maker->PublicKey().string());
        return arguments;
    }
    // Cases below overwrite or remove the file at this path, which is the signature path the
    // program finds next to the HEX file.
    std::string Sig() const { return FullHex() + ".minisig"; }

    std::unique_ptr<MinisignKeys> maker, other;
};

TEST_F(SigningTest, VerifySaysGoodOnlyForATrustedKeysSignatureOfTheseBytes) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        int exitCode;
        // A substring looked for in stdout and stderr together, since some reasons go to one and
        // some to the other.
        const char* said;
    } cases[] = {
        {"hashed", [&] { maker->Sign(FullHex(), "version:1.4.2 for:Chunk8"); }, 0,
         "version 1.4.2, for Chunk8"},
        {"legacy", [&] { maker->Sign(FullHex(), "", true); }, 0, "Signature: good, key"},
        {"other key", [&] { other->Sign(FullHex()); }, 5, "which is not a trusted key"},
        {"no signature", [] {}, 5, "has no signature"},
        {"one byte changed",
         [&] {
             // Signing comes before the change, so the signature covers the old bytes.
             maker->Sign(FullHex());
             std::string text = HexText(PatternImage());
             // text[10] flips between '0' and '1', the same change as the test further down.
             text[10] = text[10] == '0' ? '1' : '0';
             File("full.hex", text);
         },
         5, "does not match its signature"},
        {"comment changed",
         [&] {
             maker->Sign(FullHex(), "for:Chunk8");
             std::ifstream in(Sig());
             std::string text{std::istreambuf_iterator<char>(in), {}};
             // The 10 characters of "for:Chunk8" become "for:Block64" while the signature stays,
             // so the trusted comment no longer matches what was signed.
             text.replace(text.find("for:Chunk8"), 10, "for:Block64");
             File("full.hex.minisig", text);
         },
         5, "trusted comment was changed"},
        {"key ID changed",
         [&] {
             maker->Sign(FullHex());
             std::ifstream in(Sig());
             std::string text{std::istreambuf_iterator<char>(in), {}};
             const std::size_t at = text.find('\n') + 4;  // inside the key ID's base64
             text[at] = text[at] == 'A' ? 'B' : 'A';
             File("full.hex.minisig", text);
         },
         5, "which is not a trusted key"},
        {"empty", [&] { File("full.hex.minisig", ""); }, 5, "unreadable: "},
        {"truncated", [&] { File("full.hex.minisig", "untrusted comment: x\nRUQ"); }, 5, "line 2: the file ends within it"},
        {"huge", [&] { File("full.hex.minisig", std::string(100000, 'a')); }, 5, "line 1: longer than 1022 bytes"},
        {"binary", [&] { File("full.hex.minisig", std::string("\0\xff\x01\n", 4)); }, 5, "unreadable: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // full.hex and its signature are reset first, because earlier cases change both.
        File("full.hex", HexText(PatternImage()));
        std::filesystem::remove(Sig());
        c.prepare();
        const RunResult result = Run(Trusting({"verify", FullHex()}));
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_THAT(result.out + result.err, HasSubstr(c.said));
    }
}

TEST_F(SigningTest, KeysAndSignaturesThatAreNotThereOrNoKeys) {
    // The signature is written elsewhere and then found through --signature; a --signature path
    // that does not exist must be refused with "cannot open".
    maker->Sign(FullHex(), "", false, Path("elsewhere.sig"));
    EXPECT_EQ(Run(Trusting({"verify", FullHex(), "--signature", Path("elsewhere.sig")})).exitCode, 0);
    const RunResult missing = Run(Trusting({"verify", FullHex(), "--signature", Path("gone.sig")}));
    EXPECT_EQ(missing.exitCode, 5);
    EXPECT_THAT(missing.out, HasSubstr("gone.sig: cannot open"));

    // A file that is no minisign key stops flash with exit 3, not 5, and names where it ended.
    const RunResult noKey = Run({"flash", FullHex(), "--trusted-key", EofHex(), "--simulate", "chunk8"});
    EXPECT_EQ(noKey.exitCode, 3);
    EXPECT_THAT(noKey.err, HasSubstr("--trusted-key " + EofHex() + ": ends after line 1 of 2"));
    EXPECT_THAT(noKey.err, HasSubstr("(not a minisign public key)"));

    // No trusted key: verify refuses, flash works, --require-signature says where keys go.
    EXPECT_EQ(Run({"verify", FullHex()}).exitCode, 5);
    // With no trusted key, flash of an unsigned file succeeds; only --require-signature refuses it
    // and says where keys go.
    EXPECT_EQ(Run({"flash", FullHex(), "--simulate", "chunk8", "-q"}).exitCode, 0);
    const RunResult required = Run({"flash", FullHex(), "--simulate", "chunk8", "--require-signature"});
    EXPECT_EQ(required.exitCode, 5);
    EXPECT_THAT(required.err, HasSubstr("Download error! " + FullHex() + " has no signature"));
    EXPECT_THAT(required.err, HasSubstr("firmware-update/trusted-keys (or give --trusted-key FILE)"));
}

TEST_F(SigningTest, InfoShowsTheSignatureAndFlashRefusesWithNothingSent) {
    const RunResult unsignedInfo = Run(Trusting({"info", FullHex()}));
    EXPECT_EQ(unsignedInfo.exitCode, 0);
    // Signature: none names the path that was looked at.
    EXPECT_THAT(unsignedInfo.out, HasSubstr("\nSignature: none (" + Sig() + ")\n"));

    // Refused before any report: the run and its one device are "untrusted", with reports_sent 0.
    const RunResult refused = Run(Trusting({"flash", FullHex(), "--simulate", "chunk8", "--json"}));
    EXPECT_EQ(refused.exitCode, 5);
    nlohmann::json json = nlohmann::json::parse(refused.out);
    EXPECT_EQ(json["result"], "untrusted");
    EXPECT_EQ(json["signature"]["state"], "none");
    EXPECT_EQ(json["signature"]["required"], true);
    EXPECT_EQ(json["devices"][0]["result"], "untrusted");
    EXPECT_EQ(json["devices"][0]["reports_sent"], 0);

    // This signature is good but names chunk8, so flashing a block64 device is refused as
    // wrong_device with exit 5, while chunk8 succeeds.
    maker->Sign(FullHex(), "for:chunk8 version:2.0");
    const RunResult info = Run(Trusting({"info", FullHex()}));
    EXPECT_THAT(info.out, HasSubstr("Signature: good, key "));
    EXPECT_THAT(info.out, HasSubstr("(minisign public key "));
    EXPECT_THAT(info.out, HasSubstr("), version 2.0, for chunk8\n"));

    const RunResult wrong = Run(Trusting({"flash", FullHex(), "--simulate", "block64", "--json"}));
    EXPECT_EQ(wrong.exitCode, 5);
    json = nlohmann::json::parse(wrong.out);
    EXPECT_EQ(json["result"], "wrong_device");
    EXPECT_EQ(json["devices"][0]["result"], "wrong_device");
    EXPECT_EQ(json["devices"][0]["reports_sent"], 0);
    EXPECT_EQ(json["signature"]["version"], "2.0");
    EXPECT_EQ(json["signature"]["for"], nlohmann::json::array({"chunk8"}));

    const RunResult right = Run(Trusting({"flash", FullHex(), "--simulate", "chunk8", "-q"}));
    EXPECT_EQ(right.exitCode, 0) << right.err;
}

TEST_F(SigningTest, EveryFormOfFlashAppliesForToEachDevice) {
    maker->Sign(FullHex(), "for:Chunk8");
    // --all judges each device by "for": Block64 is refused and Chunk8 is flashed, and the run
    // still exits 5.
    const RunResult all = Run(Trusting({"flash", FullHex(), "--all", "--simulate", "block64",
                                        "--simulate", "chunk8"}));
    EXPECT_EQ(all.exitCode, 5);
    EXPECT_THAT(all.out, HasSubstr("sim0: Block64 0f0d:0055: Download error! " + FullHex() +
                                   " is signed for Chunk8, not for Block64 device 0F0D:0055"));
    EXPECT_THAT(all.out, HasSubstr("sim1: Chunk8 1d79:0101: Download successful!"));

    // --device sim0 picks the Block64 unit, so it is refused and never reaches "100%".
    const RunResult chosen = Run(Trusting({"flash", FullHex(), "--device", "sim0", "--simulate",
                                           "block64", "--simulate", "chunk8"}));
    EXPECT_EQ(chosen.exitCode, 5);
    EXPECT_THAT(chosen.out, Not(HasSubstr("100%")));

    // One station unit is refused and one flashed; the log records 0 reports sent for the refused
    // unit and 2049 for the flashed one.
    const RunResult station = Run(Trusting({"flash", FullHex(), "--watch", "--count", "2", "--log",
                                            Path("units.csv"), "--simulate", "block64",
                                            "--simulate", "chunk8", "--simulate-fault", "1:arrive=300"}));
    EXPECT_EQ(station.exitCode, 5) << "refusals alone, in the station as in flash";
    std::ifstream log(Path("units.csv"));
    const std::string units{std::istreambuf_iterator<char>(log), {}};
    EXPECT_THAT(units, HasSubstr(",Block64,wrong_device,0,"));
    EXPECT_THAT(units, HasSubstr(",Chunk8,ok,2049,"));

    // Once the signature is gone, the station refuses before any unit starts, so "start" never
    // appears.
    std::filesystem::remove(Sig());
    const RunResult untrustedStation = Run(Trusting({"flash", FullHex(), "--watch", "--count", "1",
                                                     "--simulate", "chunk8"}));
    EXPECT_EQ(untrustedStation.exitCode, 5);
    EXPECT_THAT(untrustedStation.err, HasSubstr("has no signature"));
    EXPECT_THAT(untrustedStation.out, Not(HasSubstr("start")));
}

// A byte changed after signing breaks its record's checksum too: the signature, which says
// what happened to the file, is what refuses it.
TEST_F(SigningTest, AFileChangedAfterSigningIsUntrustedBeforeItsChecksumsAreJudged) {
    maker->Sign(FullHex());
    std::string text = HexText(PatternImage());
    // The same one-character change as "one byte changed" breaks the record's checksum too; the
    // signature message must come first and the checksum message must never appear.
    text[10] = text[10] == '0' ? '1' : '0';
    File("full.hex", text);
    // Both plain flash and the station are checked.
    for (const std::vector<std::string>& flash :
         {std::vector<std::string>{"flash", FullHex(), "--simulate", "chunk8"},
          {"flash", FullHex(), "--watch", "--count", "1", "--simulate", "chunk8"}}) {
        const RunResult result = Run(Trusting(flash));
        EXPECT_EQ(result.exitCode, 5) << flash[2];
        EXPECT_THAT(result.out + result.err, HasSubstr("does not match its signature")) << flash[2];
        EXPECT_THAT(result.out + result.err, Not(HasSubstr("checksum is wrong"))) << flash[2];
    }
}

// Without --all, the unit the file is for is flashed, though another comes first in the table.
TEST_F(SigningTest, FlashTakesTheUnitTheFileIsFor) {
    maker->Sign(FullHex(), "for:Chunk8");
    // Block64 is sim0 and Chunk8 is sim1; only sim1 may appear in devices.
    const RunResult result = Run(Trusting({"flash", FullHex(), "--json", "--simulate", "block64",
                                           "--simulate", "chunk8"}));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["result"], "ok");
    ASSERT_EQ(json["devices"].size(), 1u);
    EXPECT_EQ(json["devices"][0]["path"], "sim1");
    EXPECT_EQ(json["devices"][0]["kind"], "Chunk8");
}

// One unit refused, the other failing half-way: it holds a partial image, so the run failed.
TEST_F(SigningTest, AFailureBesideARefusalIsAFailure) {
    maker->Sign(FullHex(), "for:Chunk8");
    // Device 1 stops after 100 reports, so a failure beside a refusal gives exit 1 and "error",
    // not 5.
    const RunResult result = Run(Trusting({"flash", FullHex(), "--all", "--json", "--simulate",
                                           "block64", "--simulate", "chunk8", "--simulate-fault",
                                           "1:vanish=100"}));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["result"], "error");
    EXPECT_EQ(json["devices"][0]["result"], "wrong_device");
    EXPECT_EQ(json["devices"][1]["result"], "error");
    EXPECT_EQ(json["devices"][1]["reports_sent"], 100);

    // The station follows the same rule: one unit refused and one failed give exit 1.
    const RunResult station = Run(Trusting(
        {"flash", FullHex(), "--watch", "--count", "2", "--simulate", "block64", "--simulate",
         "chunk8", "--simulate-fault", "1:vanish=100"}));
    EXPECT_EQ(station.exitCode, 1) << station.err;
}

}  // namespace
}  // namespace fwu::test
