// What a signed file says about itself on the command line: the form it is read in, the
// words of its trusted comment (refused when not understood, listed by verify --json), and
// index, the web page's list of releases, all against signatures minisign makes at test time.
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

// Reads the whole file as bytes; a file that cannot be opened gives "".
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ClaimsTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // Skips each test rather than failing it where minisign is missing, since every test signs
        // files at run time.
        if (!MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
        // Makes a key pair named "maker" in the scratch folder; the program trusts it only when
        // Trusting adds its public key.
        maker = std::make_unique<MinisignKeys>(std::filesystem::path(Path("")), "maker");
    }
    std::vector<std::string> Trusting(std::vector<std::string> arguments) {
        arguments.push_back("--trusted-key");
        arguments.push_back(maker->PublicKey().string());
        return arguments;
    }
    // The bundled example, a real HEX file: checksum 2923 as HEX, E651 as its text's bytes.
    std::string Example(const std::string& name) { return File(name, Slurp(FWU_EXAMPLE_HEX)); }

    std::unique_ptr<MinisignKeys> maker;
};

TEST_F(ClaimsTest, HexTextIsNeverFlashedAsARawImage) {
    const std::string hex = Example("fw.hex");
    maker->Sign(hex, "for:Chunk8 version:1.4.2");
    // The file's checksum read as HEX, the value an accepted flash of this image reports.
    EXPECT_EQ(Run({"checksum", hex}).out, "2923\n");

    const RunResult forced = Run(Trusting({"flash", hex, "--format", "bin", "--simulate", "chunk8"}));
    EXPECT_EQ(forced.exitCode, 3) << forced.out << forced.err;
    EXPECT_THAT(forced.err, HasSubstr(hex + ": the file is Intel HEX text, not a raw image"));
    EXPECT_THAT(forced.err, HasSubstr("Give --format hex to read it as Intel HEX."));
    // Nothing on either stream mentions a download: the refusal comes before any flashing.
    EXPECT_THAT(forced.out + forced.err, Not(HasSubstr("Download")));

    // Renamed along with its signature, which still holds for these bytes.
    std::filesystem::rename(hex, Path("fw.bin"));
    std::filesystem::rename(hex + ".minisig", Path("fw.bin.minisig"));
    const std::string renamed = Path("fw.bin");
    // Under the .bin name every command that reads the file refuses it, including those that take
    // no signature, and prints nothing to stdout.
    for (const std::vector<std::string>& command :
         {Trusting({"flash", renamed, "--simulate", "chunk8", "--json"}),
          Trusting({"verify", renamed}),
          {"checksum", renamed}, {"info", renamed}, {"convert", renamed, Path("out.bin")},
          {"reports", renamed, "--kind", "chunk8"}}) {
        SCOPED_TRACE(command.front());
        const RunResult refused = Run(command);
        EXPECT_EQ(refused.exitCode, 3) << refused.out << refused.err;
        EXPECT_THAT(refused.err, HasSubstr(renamed + ": the file is Intel HEX text, not a raw image"));
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_FALSE(std::filesystem::exists(Path("out.bin")));
    // The renamed file flashes once --format hex is given, since its signature still matches its
    // bytes.
    EXPECT_EQ(Run(Trusting({"flash", renamed, "--format", "hex", "--simulate", "chunk8", "-q"})).exitCode, 0);
}

TEST_F(ClaimsTest, TheSignersFormatWordBindsTheForm) {
    const std::string hex = Example("fw.hex");
    maker->Sign(hex, "format:hex");
    const std::string raw = Path("fw.bin");
    ASSERT_EQ(Run({"convert", hex, raw}).exitCode, 0);
    maker->Sign(raw, "format:hex");  // signed as HEX, but the bytes are an image
    const RunResult asRaw = Run(Trusting({"flash", raw, "--simulate", "chunk8"}));
    // The signer's format:hex wins over the .bin name: the raw bytes are refused with exit 3.
    EXPECT_EQ(asRaw.exitCode, 3);
    EXPECT_THAT(asRaw.err, HasSubstr(raw + ": signed as Intel HEX text (format:hex), not as a raw image"));

    maker->Sign(raw, "format:bin");
    const RunResult asHex = Run(Trusting({"info", raw, "--format", "hex"}));
    EXPECT_EQ(asHex.exitCode, 3);
    EXPECT_THAT(asHex.err, HasSubstr(raw + ": signed as a raw image (format:bin), not as Intel HEX text"));
    EXPECT_THAT(asHex.err, HasSubstr("Give --format bin"));
    // Signed format:bin and given no --format, the raw image flashes and reports the HEX file's
    // checksum, since convert kept the same image.
    const RunResult honoured = Run(Trusting({"flash", raw, "--simulate", "chunk8", "--json"}));
    EXPECT_EQ(honoured.exitCode, 0) << honoured.err;
    EXPECT_EQ(nlohmann::json::parse(honoured.out)["checksum"], "2923");

    // The signer meant the text's own bytes: they go as they are.
    maker->Sign(hex, "format:bin");
    // --format bin on HEX text is accepted here because the signature says format:bin, unlike the
    // forced case in the first test.
    const RunResult meant = Run(Trusting({"flash", hex, "--format", "bin", "--simulate", "chunk8", "--json"}));
    EXPECT_EQ(meant.exitCode, 0) << meant.err;
    EXPECT_EQ(nlohmann::json::parse(meant.out)["checksum"], "E651");
}

TEST_F(ClaimsTest, AWordNotUnderstoodRefusesTheFileAndVerifyListsTheWordsRead) {
    const std::string hex = Example("fw.hex");
    // Word names match in any case, so FOR: is taken, but fro: is unknown and makes the whole
    // signature bad.
    maker->Sign(hex, "FOR:chunk8 fro:Block64");
    const RunResult refused = Run(Trusting({"flash", hex, "--simulate", "block64", "--json"}));
    EXPECT_EQ(refused.exitCode, 5) << refused.err;
    const nlohmann::json json = nlohmann::json::parse(refused.out);
    EXPECT_EQ(json["result"], "untrusted");
    EXPECT_EQ(json["signature"]["state"], "bad");
    EXPECT_THAT(json["reason"].get<std::string>(), HasSubstr("the word fro: is not one this program knows"));
    // Refused before flashing: the device was sent no reports.
    EXPECT_EQ(json["devices"][0]["reports_sent"], 0);

    maker->Sign(hex, "Version:1.5.0-rc1 FOR:Chunk8,1d79:0102 format:hex");
    const RunResult verify = Run(Trusting({"verify", hex, "--json"}));
    EXPECT_EQ(verify.exitCode, 0) << verify.err;
    const nlohmann::json words = nlohmann::json::parse(verify.out)["words"];
    // Word names come back lower-cased and values as written, including the device list after
    // for:.
    EXPECT_EQ(words, nlohmann::json({{"version", "1.5.0-rc1"}, {"for", "Chunk8,1d79:0102"}, {"format", "hex"}}));

    maker->Sign(hex);  // minisign's own comment: its words, and nothing claimed
    const nlohmann::json plain = nlohmann::json::parse(Run(Trusting({"verify", hex, "--json"})).out);
    EXPECT_EQ(plain["words"]["file"], "fw.hex");
    EXPECT_TRUE(plain["words"].contains("timestamp"));
    // With no for: word nothing is claimed, so the top-level for is null.
    EXPECT_EQ(plain["for"], nullptr);
}

TEST_F(ClaimsTest, IndexListsTheSignedReleasesNewestFirstAsSemVerRanksThem) {
    const std::string folder = Path("firmware");
    std::filesystem::create_directory(folder);
    const struct {
        const char* file;
        const char* comment;
    } releases[] = {
        {"a-1.4.2.hex", "version:1.4.2 for:Block64"},
        {"b-1.5.0-rc1.hex", "version:1.5.0-rc1 for:Block64"},
        {"c-1.5.0.hex", "VERSION:1.5.0 For:block64,1d79:0102"},
        {"d-none.HEX", "for:Chunk8"},
    };
    for (const auto& release : releases) {
        // Each release is a copy of the example HEX in the firmware folder, signed with its own
        // comment.
        const std::string file = Example("firmware/" + std::string(release.file));
        maker->Sign(file, release.comment);
    }
    // Neither this unsigned HEX nor the text file counts among the 4 releases; only the unsigned
    // one's warning is checked.
    Example("firmware/unsigned.hex");
    File("firmware/notes.txt", "not firmware");
    const RunResult run = Run({"index", folder});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, folder + "/index.json: 4 releases\n");
    EXPECT_THAT(run.err, HasSubstr("warning: " + folder + "/unsigned.hex has no unsigned.hex.minisig beside it: left out"));
    // d-none.HEX is still listed despite its upper-case extension and its lack of a version.
    EXPECT_THAT(run.err, HasSubstr("warning: " + folder + "/d-none.HEX.minisig names no version:"));
    const std::string written = Slurp(folder + "/index.json");
    const nlohmann::json index = nlohmann::json::parse(written);
    std::vector<std::string> order;
    for (const auto& release : index["releases"]) {
        order.push_back(release["file"].get<std::string>() + " " + release["version"].get<std::string>() +
                        " " + release["for"].get<std::string>());
    }
    // 1.5.0 ranks above its pre-release 1.5.0-rc1, and both rank above 1.4.2; the release with no
    // version comes last with an empty version, and the for values keep the signer's case.
    EXPECT_EQ(order, (std::vector<std::string>{"c-1.5.0.hex 1.5.0 block64,1d79:0102",
                                               "b-1.5.0-rc1.hex 1.5.0-rc1 Block64",
                                               "a-1.4.2.hex 1.4.2 Block64", "d-none.HEX  Chunk8"}));
    EXPECT_EQ(index["releases"][0]["signature"], "c-1.5.0.hex.minisig");
    // Pins the layout: two-space indentation, with "releases" as the first key and "file" first in
    // each entry.
    EXPECT_EQ(written.substr(0, 32), "{\n  \"releases\": [\n    {\n      \"f");

    // A signature that is none, or whose comment no program would take, stops it; the index
    // stays as it was.
    const struct {
        const char* signature;
        const char* said;
    } broken[] = {
        {"untrusted comment: cut short\n", "a-1.4.2.hex.minisig: ends after line 1 of 4"},
        {nullptr, "a-1.4.2.hex.minisig: its trusted comment is not understood: the word fro: is"},
    };
    for (const auto& c : broken) {
        SCOPED_TRACE(c.said);
        if (c.signature) {
            File("firmware/a-1.4.2.hex.minisig", c.signature);
        } else {
            // Replaces a's truncated signature with one whose comment holds an unknown word.
            maker->Sign(folder + "/a-1.4.2.hex", "fro:Block64 version:1.4.2");
        }
        const RunResult failed = Run({"index", folder});
        EXPECT_EQ(failed.exitCode, 3);
        EXPECT_THAT(failed.err, HasSubstr(c.said));
        EXPECT_THAT(failed.err, HasSubstr("index.json was not written"));
        // After each failure the index from the successful run is byte-for-byte unchanged.
        EXPECT_EQ(Slurp(folder + "/index.json"), written);
    }
    const RunResult missing = Run({"index", Path("absent")});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_THAT(missing.err, HasSubstr(Path("absent") + ": cannot list: "));
}

}  // namespace
}  // namespace fwu::test
