// The trust policy in CDownloader's loads and the download flow's trust step: what is
// refused, that a refused device receives nothing, and the words of each refusal.
#include <gtest/gtest.h>

#include <memory>

#include "DownloadFlow.h"
#include "DownloadMessages.h"
#include "ImageTestFiles.h"
#include "MinisignTool.h"
#include "SignatureMessages.h"
#include "SimulatedTransport.h"
#include "TrustSources.h"

namespace fwu {
namespace {

// Members are built in order, so `dir` exists before `firmware` is named in it and `sim` before
// `downloader` takes it; each test gets fresh ones.
class TrustFlowTest : public testing::Test {
protected:
    void SetUp() override {
        // Skips before the key pair is made, since making it needs minisign.
        if (!test::MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
        maker = std::make_unique<test::MinisignKeys>(dir.Path(), "maker");
        // Four data bytes and the end-of-file record; one test pins this exact text.
        test::WriteFile(firmware, test::HexRecord(0, 0, {1, 2, 3, 4}) + "\n:00000001FF\n");
        // The folder is only named in refusals; keys are added with Trust, not read from it.
        policy.keysFolder = "/etc/firmware-update/trusted-keys";
    }

    // AddTrustedKeyFile returns an empty string on success; the assert leaves only this helper, so
    // the test still runs on after a failure.
    void Trust(const test::MinisignKeys& keys) { ASSERT_EQ(AddTrustedKeyFile(policy, keys.PublicKey()), ""); }

    // Loads the firmware under the policy and runs the flow against `kind`.
    DownloadOutcome Flash(DeviceKind kind) {
        // Each call plugs in another simulated device; `device` is the latest one, whose counters
        // the tests read.
        device = sim.AddDevice(kind);
        // Set before the load, since the signature is judged while loading.
        downloader.SetTrustPolicy(policy);
        // A load succeeds even for an untrusted file; the refusal comes from RunDownloadFlow.
        EXPECT_TRUE(downloader.LoadHexFile(firmware)) << downloader.GetFileReport().message;
        DownloadOutcome outcome = RunDownloadFlow(downloader);
        message = DownloadMessage(outcome, "try again");
        return outcome;
    }

    test::TempDir dir;
    std::filesystem::path firmware = dir / "fw.hex";
    std::unique_ptr<test::MinisignKeys> maker;
    TrustPolicy policy;
    SimulatedTransport sim;
    CDownloader downloader{sim};
    std::string message;  // the last outcome's, as a window shows it
    int device = -1;
};

TEST_F(TrustFlowTest, WithoutTrustedKeysEverythingFlashesAndTheSignatureIsShown) {
    DownloadOutcome outcome = Flash(DeviceKind::kBlock64);
    EXPECT_EQ(outcome.code, DownloadCode::kSent);
    // With no signature file, the summary names the path looked for: the firmware's path with
    // .minisig appended.
    EXPECT_EQ(SignatureSummary(downloader.GetSignatureCheck()), "none (" + firmware.string() + ".minisig)");

    maker->Sign(firmware, "for:Chunk8");
    outcome = Flash(DeviceKind::kBlock64);  // for: is not checked without a trusted key
    EXPECT_EQ(outcome.code, DownloadCode::kSent);
    const SignatureCheck& check = downloader.GetSignatureCheck();
    // A key not in the policy gives kUnknownKey, which is shown but not refused.
    EXPECT_EQ(check.state, SignatureState::kUnknownKey);
    EXPECT_EQ(SignatureSummary(check),
              "unknown key: signed by key " + check.keyId + ", and no trusted key is installed");
}

TEST_F(TrustFlowTest, UntrustedFilesAreRefusedBeforeAnyDeviceIsOpened) {
    Trust(*maker);
    const test::MinisignKeys other(dir.Path(), "other");
    const struct {
        const char* name;
        std::function<void()> prepare;
        SignatureState state;
    } cases[] = {
        {"unsigned", [] {}, SignatureState::kNone},
        {"other key", [&] { other.Sign(firmware); }, SignatureState::kUnknownKey},
        {"changed after signing",
         [&] {
             maker->Sign(firmware);
             test::WriteFile(firmware, test::ReadFile(firmware) + "\n");
         },
         SignatureState::kBad},
        {"empty .minisig", [&] { test::WriteFile(dir / "fw.hex.minisig", ""); }, SignatureState::kUnreadable},
        {"huge .minisig", [&] { test::WriteFile(dir / "fw.hex.minisig", std::string(1 << 20, 'x')); },
         SignatureState::kUnreadable},
        {"a misspelt word", [&] { maker->Sign(firmware, "fro:Block64"); }, SignatureState::kBad},
        {"a second for:", [&] { maker->Sign(firmware, "for:Chunk8 for:Block64"); }, SignatureState::kBad},
    };
    // The huge case writes 1 << 20 = 1,048,576 bytes and, like the empty one, is unreadable; a
    // misspelt word or a second for: under a good signature is kBad.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts unsigned, and its prepare then writes or leaves the signature file.
        std::filesystem::remove(dir / "fw.hex.minisig");
        c.prepare();
        const DownloadOutcome outcome = Flash(DeviceKind::kChunk8);
        EXPECT_EQ(outcome.code, DownloadCode::kUntrusted);
        EXPECT_EQ(downloader.GetSignatureCheck().state, c.state);
        // No open and no write: the refusal comes before the device is touched.
        EXPECT_EQ(sim.State(device).opens, 0);
        EXPECT_EQ(sim.State(device).writes, 0);
        // 17 characters: "Download error!" is 15, plus its two line ends.
        EXPECT_EQ(message.substr(0, 17), "Download error!\n\n");
        EXPECT_NE(message.find("fw.hex"), std::string::npos) << message;
        EXPECT_NE(message.find(policy.keysFolder), std::string::npos) << message;
        EXPECT_NE(message.find("Nothing was written to the device."), std::string::npos);
    }
}

TEST_F(TrustFlowTest, ForListsTheDevicesTheFileGoesInto) {
    Trust(*maker);
    maker->Sign(firmware, "for:Chunk8 version:1.4.2");
    DownloadOutcome outcome = Flash(DeviceKind::kBlock64);
    // Signed for Chunk8 and sent to a Block64 device: refused as the wrong device, with nothing
    // written and the device not left open.
    EXPECT_EQ(outcome.code, DownloadCode::kWrongDevice);
    EXPECT_EQ(sim.State(device).writes, 0);
    EXPECT_FALSE(sim.State(device).open);
    EXPECT_EQ(outcome.reason, firmware.string() + " is signed for Chunk8, not for Block64 device "
              "0F0D:0055. Connect a device the file is made for, or use the file made for this device.");

    // Unplugging the Block64 device leaves the Chunk8 one added next as the only one plugged in.
    sim.Unplug(device);
    outcome = Flash(DeviceKind::kChunk8);
    EXPECT_EQ(outcome.code, DownloadCode::kSent);
    // 2,049 writes: Chunk8's start report and 2,048 data reports of 8 bytes.
    EXPECT_EQ(sim.State(device).writes, 2049);
    const SignatureCheck& check = downloader.GetSignatureCheck();
    // The summary joins the key ID, the key's untrusted comment, the signed version and the for:
    // list.
    EXPECT_EQ(SignatureSummary(check), "good, key " + check.keyId + " (minisign public key " +
                                           check.keyId + "), version 1.4.2, for Chunk8");
}

// A new build and its signature copied over both after the load: the SHA-256 stays that of
// the bytes whose signature was checked and whose image is flashed.
TEST_F(TrustFlowTest, TheDigestIsOfTheBytesWhoseSignatureWasChecked) {
    ASSERT_EQ(test::ReadFile(firmware), ":0400000001020304F2\n:00000001FF\n");
    Trust(*maker);
    maker->Sign(firmware, "version:1.4.2");
    // Loaded once here; nothing loads again after the file and its signature are replaced.
    downloader.SetTrustPolicy(policy);
    ASSERT_TRUE(downloader.LoadHexFile(firmware)) << downloader.GetFileReport().message;
    ASSERT_EQ(downloader.GetSignatureCheck().state, SignatureState::kGood);

    // Both replaced on disk with a new file signed as 1.4.3; the digest and claims must stay those
    // of the first load.
    test::WriteFile(firmware, ":00000001FF\n");
    maker->Sign(firmware, "version:1.4.3");
    EXPECT_EQ(downloader.GetFileSha256(),
              "e01b381491bcc4f1714fa44786f72da1a4948d7af1e3be28507fc42843adbc76");
    EXPECT_EQ(downloader.GetSignatureCheck().claims.version, "1.4.2");
}

TEST_F(TrustFlowTest, AGoodSignatureWhoseCommentIsNotUnderstoodIsRefusedNamingTheWord) {
    Trust(*maker);
    // Keys match in any case, so FOR: reads as for:, but Fro: is unknown and makes a good
    // signature kBad.
    maker->Sign(firmware, "FOR:Chunk8 Fro:Block64 version:1.4.2");
    const DownloadOutcome outcome = Flash(DeviceKind::kChunk8);
    EXPECT_EQ(outcome.code, DownloadCode::kUntrusted);
    EXPECT_EQ(sim.State(device).writes, 0);
    const SignatureCheck& check = downloader.GetSignatureCheck();
    EXPECT_EQ(check.state, SignatureState::kBad);
    EXPECT_EQ(SignatureSummary(check),
              "bad: its signed trusted comment is not understood: the word Fro: is not one this "
              "program knows (for:, version:, format:, and minisign's timestamp: and file:); the "
              "maker must sign it again");
    // The reason names the firmware's path before the comment's explanation.
    EXPECT_NE(outcome.reason.find(firmware.string() + ": its signed trusted comment"), std::string::npos)
        << outcome.reason;

    maker->Sign(firmware, "FOR:Chunk8 VERSION:1.4.2");  // keys in any case
    EXPECT_EQ(Flash(DeviceKind::kChunk8).code, DownloadCode::kSent);
}

// The form a file is read in: the signer's format: word binds it; without one, HEX text is
// never read as a raw image, whatever the name or the command that opened it.
TEST_F(TrustFlowTest, AFileIsReadOnlyInTheFormItsSignerMeant) {
    const std::string hex = test::ReadFile(firmware);
    const std::string raw(64, '\x5A');
    const struct {
        const char* name;
        const std::string* bytes;
        const char* comment;  // nullptr: unsigned
        bool trusted;
        bool asHex;
        const char* refusal;  // empty: loads
    } cases[] = {
        {"HEX text opened raw", &hex, nullptr, false, false, "the file is Intel HEX text, not a raw image"},
        {"signed HEX renamed .bin", &hex, "version:1", true, false, "the file is Intel HEX text"},
        {"signed HEX, no trusted key", &hex, "format:bin", false, false, "the file is Intel HEX text"},
        {"format:hex opened raw", &raw, "format:hex", true, false, "signed as Intel HEX text (format:hex)"},
        {"format:bin opened as HEX", &hex, "format:bin", true, true, "signed as a raw image (format:bin)"},
        {"format:bin honoured", &hex, "format:bin", true, false, ""},
        {"format:hex honoured", &hex, "Format:HEX", true, true, ""},
        {"raw opened raw", &raw, nullptr, false, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh policy per case, trusting the maker's key only when the case asks.
        TrustPolicy trusting;
        if (c.trusted) {
            ASSERT_EQ(AddTrustedKeyFile(trusting, maker->PublicKey()), "");
        }
        // Every case writes the same fw.bin, so the .bin name never decides the form.
        const std::filesystem::path file = dir / "fw.bin";
        test::WriteFile(file, *c.bytes);
        // Drops the previous case's signature so an unsigned case really has none.
        std::filesystem::remove(dir / "fw.bin.minisig");
        if (c.comment) maker->Sign(file, c.comment);
        // A new loader per case, so no earlier load or verdict carries over.
        CDownloader loader(sim);
        loader.SetTrustPolicy(trusting);
        const bool loaded = c.asHex ? loader.LoadHexFile(file) : loader.LoadBinFile(file);
        const FileReport& report = loader.GetFileReport();
        if (*c.refusal == '\0') {
            EXPECT_TRUE(loaded) << report.message;
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(loader.IsFileLoaded());
        EXPECT_EQ(report.result, FileResult::kWrongForm);
        // The message must start with the file's path, ": " and the expected refusal; more may
        // follow.
        EXPECT_EQ(report.message.find(file.string() + ": " + c.refusal), 0u) << report.message;
    }
}

TEST_F(TrustFlowTest, RequireSignatureWithoutKeysSaysWhereKeysGo) {
    policy.requireSignature = true;
    // Signed, but with requireSignature set and no trusted key it is refused all the same, and the
    // reason says where keys go.
    maker->Sign(firmware);
    DownloadOutcome outcome = Flash(DeviceKind::kChunk8);
    EXPECT_EQ(outcome.code, DownloadCode::kUntrusted);
    EXPECT_NE(outcome.reason.find("no trusted key is installed"), std::string::npos) << outcome.reason;
    EXPECT_NE(outcome.reason.find("minisign .pub files in /etc/firmware-update/trusted-keys"),
              std::string::npos) << outcome.reason;

    // Unsigned: the reason still says that no key is known, once, and where keys go.
    std::filesystem::remove(firmware.string() + ".minisig");
    // Now unsigned: the reason says so and still names the missing keys and their folder.
    outcome = Flash(DeviceKind::kChunk8);
    EXPECT_EQ(outcome.code, DownloadCode::kUntrusted);
    EXPECT_NE(outcome.reason.find("has no signature"), std::string::npos) << outcome.reason;
    EXPECT_NE(outcome.reason.find("No trusted key is installed. Trusted keys are minisign .pub "
                                  "files in /etc/firmware-update/trusted-keys"),
              std::string::npos) << outcome.reason;
}

TEST_F(TrustFlowTest, ANamedSignatureFileAndAFailedLoadKeepTheEarlierVerdict) {
    Trust(*maker);
    maker->Sign(firmware, "", true, dir / "elsewhere.sig");
    downloader.SetTrustPolicy(policy);
    // A signature file named apart from the firmware is used in place of fw.hex.minisig.
    ASSERT_TRUE(downloader.LoadHexFile(firmware, dir / "elsewhere.sig"));
    EXPECT_EQ(downloader.GetSignatureCheck().state, SignatureState::kGood);
    // A load that fails, here of a file that does not exist, leaves the earlier verdict in place.
    EXPECT_FALSE(downloader.LoadHexFile(dir / "gone.hex"));
    EXPECT_EQ(downloader.GetSignatureCheck().state, SignatureState::kGood);
    // A named but missing signature file still lets the load succeed, and the verdict turns
    // kUnreadable with the open error.
    ASSERT_TRUE(downloader.LoadHexFile(firmware, dir / "missing.sig"));
    EXPECT_EQ(downloader.GetSignatureCheck().state, SignatureState::kUnreadable);
    EXPECT_NE(downloader.GetSignatureCheck().reason.find("missing.sig: cannot open"), std::string::npos);
}

TEST_F(TrustFlowTest, AnUnreadableKeyInTheFolderStillRequiresSignatures) {
    test::WriteFile(dir / "broken.pub", "not a key\n");
    // A copy of the maker's key gives two readable keys beside the broken one.
    std::filesystem::copy_file(maker->PublicKey(), dir / "maker-copy.pub");
    TrustSources sources;
    sources.systemFolder = dir.Path();
    const TrustSetup folder = AssembleTrustPolicy(sources);
    ASSERT_EQ(folder.warnings.size(), 3u);  // broken.pub, and fw.hex and maker.key are no .pub
    EXPECT_NE(folder.warnings[0].find("broken.pub: ends after line 1 of 2"), std::string::npos)
        << folder.warnings[0];
    EXPECT_EQ(folder.policy.keys.size(), 2u);  // maker.pub and its copy
    // One unreadable .pub beside good keys still leaves signatures required.
    EXPECT_TRUE(folder.policy.Requires());
    std::filesystem::create_directory(dir / "only");
    // Even a folder whose only .pub is empty requires signatures.
    test::WriteFile(dir / "only" / "broken.pub", "");
    sources.systemFolder = dir / "only";
    EXPECT_TRUE(AssembleTrustPolicy(sources).policy.Requires());
    // A folder that does not exist gives no warnings and requires nothing.
    sources.systemFolder = dir / "absent";
    const TrustSetup none = AssembleTrustPolicy(sources);
    EXPECT_TRUE(none.warnings.empty());
    EXPECT_FALSE(none.policy.Requires());
}

}  // namespace
}  // namespace fwu
