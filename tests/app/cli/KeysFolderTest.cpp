// The system's trusted-keys folder on real permissions and real users: which keys are taken,
// whether signatures are required, the warning that names the source, and that flash then
// refuses an unsigned file with exit status 5. The program under test is firmware-update built
// with its folder at FWU_TEST_KEYS_FOLDER; one test, because every case makes that one folder.
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>

#include "CliFixture.h"
#include "MinisignTool.h"

namespace fwu::test {
namespace {

using ::testing::HasSubstr;

// Every case creates, changes and removes this one folder, the path the program under test was
// built to read its keys from, so the cases run in turn inside a single test.
const std::filesystem::path kFolder = FWU_TEST_KEYS_FOLDER;
// The uid that the "key of another user" case gives to the key file; the expected warning names it
// as user nobody (65534).
constexpr uid_t kNobody = 65534;

// Checked per case: chown to another user needs root, and RunAs switches to nobody only under
// root.
bool Root() { return ::geteuid() == 0; }

class KeysFolderTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // Skips the whole test when minisign is missing, since no key or signature can be made
        // without it.
        if (!MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
        // The key pair lives in "made", outside kFolder, so a public key reaches the program's
        // folder only when a case calls Key.
        std::filesystem::create_directory(Path("made"));
        maker = std::make_unique<MinisignKeys>(std::filesystem::path(Path("made")), "maker");
        // signedHex is signed with the maker's key, so verify reports "good" when the folder's key
        // was taken and "unknown_key" when it was not.
        signedHex = File("signed.hex", HexText(PatternImage()));
        maker->Sign(signedHex, "version:1.4.2");
    }
    void TearDown() override {
        // Reset runs before remove_all because it first gives the owner full rights again, which
        // lets a folder left at mode 0 or 0700 by a case be emptied.
        Reset();
        std::filesystem::remove_all(kFolder);
        CliTest::TearDown();
    }

    // An empty folder, readable by all and writable by its owner only, as an install makes it.
    void Reset() {
        // The error_code overloads keep an absent folder, or a plain file in its place, from
        // throwing.
        std::error_code ignored;
        std::filesystem::permissions(kFolder, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(kFolder, ignored);
        // The folder is recreated empty, and the chmod after it sets 0755 whatever the umask made.
        std::filesystem::create_directories(kFolder);
        ::chmod(kFolder.c_str(), 0755);
    }
    // copy_file with no options fails on an existing name; Reset empties the folder before each
    // case, so each Key call copies to a fresh name.
    void Key(const std::string& name, mode_t mode = 0644) {
        std::filesystem::copy_file(maker->PublicKey(), kFolder / name);
        ::chmod((kFolder / name).c_str(), mode);
    }

    // firmware-update, as nobody when `asNobody` and the tests run as root.
    RunResult RunAs(bool asNobody, std::vector<std::string> arguments) {
        // Without root, setpriv cannot change users, so the program runs as the current user.
        if (!asNobody || !Root()) return Run(arguments);
        // setpriv sets real and effective user and group to nobody and nogroup and drops
        // supplementary groups; the program path goes first so that the original arguments follow
        // as its own.
        arguments.insert(arguments.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                             FWU_CLI_PROGRAM});
        return RunProgram("/usr/bin/setpriv", arguments, Path(""));
    }

    std::unique_ptr<MinisignKeys> maker;
    std::string signedHex;
};

// keyTaken decides verify's state, required decides both the JSON "required" field and whether
// flash exits 5, and warning is a substring expected on verify's stderr.
TEST_F(KeysFolderTest, OnlyAnAbsentOrEmptyFolderLeavesSignaturesOptional) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        bool keyTaken;
        bool required;
        const char* warning;  // empty: none
        bool asNobody = false;
        bool needsRoot = false;
    } cases[] = {
        {"a key", [&] { Key("maker.pub"); }, true, true, ""},
        {"upper case", [&] { Key("maker.PUB"); }, true, true, ""},
        {"empty", [] {}, false, false, ""},
        {"absent", [] { std::filesystem::remove(kFolder); }, false, false, ""},
        {"cannot be listed",
         [&] {
             // As root the folder stays owned by root at 0700 while the program runs as nobody;
             // without root, mode 0 shuts out the owner too.
             Key("maker.pub");
             ::chmod(kFolder.c_str(), Root() ? 0700 : 0);
         },
         false, true, "trusted-keys: cannot be listed: Permission denied", true},
        {"a file",
         [] {
             // The folder is replaced by a plain file holding "x".
             std::filesystem::remove(kFolder);
             std::ofstream(kFolder) << "x";
         },
         false, true, "trusted-keys: not a folder"},
        {"writable by all",
         [&] {
             // With 0777 the folder is writable by others, so even a good 0644 key inside it is
             // not taken.
             Key("maker.pub");
             ::chmod(kFolder.c_str(), 0777);
         },
         false, true,
         "trusted-keys: not trusted, so none of its keys is taken: writable by others (mode 0777)"},
        {"key writable by its group", [&] { Key("maker.pub", 0664); }, false, true,
         "maker.pub: not trusted: writable by its group (mode 0664)"},
        {"key of another user",
         [&] {
             Key("maker.pub");
             // chown to another user needs root, which is why this case is marked needsRoot; FAIL
             // ends the test if chown fails.
             if (::chown((kFolder / "maker.pub").c_str(), kNobody, kNobody) != 0) FAIL();
         },
         false, true, "maker.pub: not trusted: owned by user nobody (65534), not by root", false, true},
        {"a .txt after .pub", [&] { Key("maker.pub.txt"); }, false, true,
         "maker.pub.txt: not taken: only files named NAME.pub are read as keys"},
        {"only .pub", [&] { Key(".pub"); }, false, true,
         ".pub: not taken: a key file needs a name before .pub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Root-only cases are skipped with continue rather than GTEST_SKIP, so the remaining cases
        // still run.
        if (c.needsRoot && !Root()) continue;
        // Reset comes before every prepare because earlier cases remove the folder, replace it
        // with a file, or change its mode.
        Reset();
        c.prepare();
        const RunResult verify = RunAs(c.asNobody, {"verify", signedHex, "--json"});
        // With exceptions off, output that is not JSON yields a discarded value, which fails the
        // is_object check and prints the output instead of throwing.
        const nlohmann::json signature = nlohmann::json::parse(verify.out, nullptr, false);
        ASSERT_TRUE(signature.is_object()) << verify.out << verify.err;
        EXPECT_EQ(signature["state"], c.keyTaken ? "good" : "unknown_key");
        EXPECT_EQ(signature["required"], c.required);
        // This test never signs FullHex, so flash succeeds only when signatures are optional.
        const RunResult flash = RunAs(c.asNobody, {"flash", FullHex(), "--simulate", "chunk8"});
        EXPECT_EQ(flash.exitCode, c.required ? 5 : 0) << flash.err;
        // A case with an empty warning must print no warning of any kind.
        if (*c.warning == '\0') {
            EXPECT_EQ(verify.err.find("warning:"), std::string::npos) << verify.err;
            continue;
        }
        EXPECT_THAT(verify.err, HasSubstr(c.warning));
        // Every case with a warning also has required true, so the warning must also say that
        // signatures stay required.
        EXPECT_THAT(verify.err, HasSubstr("; signatures are required all the same"));
        if (!c.keyTaken) {
            // When no key was taken, flash's refusal has to say why signatures are required.
            EXPECT_THAT(flash.err, HasSubstr("Signatures are required: "));
        }
    }
}

}  // namespace
}  // namespace fwu::test
