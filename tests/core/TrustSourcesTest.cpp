// The trust policy from its sources: which keys are taken, whether signatures are required,
// and the warning that names each source that made them so. The operating system's check of
// who may change a key is faked here; tests/app/cli has it on real permissions and users.
#include <gtest/gtest.h>

#include <memory>

#include "ImageTestFiles.h"
#include "MinisignTool.h"
#include "TrustSources.h"

namespace fwu {
namespace {

// Each test gets a key pair made by minisign under dir/made and an empty folder that Assemble
// presents as the system key folder; Key copies the one public key in under any name, so every key
// file in a test holds the same key.
class TrustSourcesTest : public testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP here ends SetUp and the test body does not run, so every test of this fixture
        // needs minisign installed.
        if (!test::MinisignAvailable()) GTEST_SKIP() << "minisign is not installed";
        std::filesystem::create_directory(dir / "made");
        maker = std::make_unique<test::MinisignKeys>(dir / "made", "maker");
        std::filesystem::create_directory(folder);
    }
    void Key(const std::string& name) { std::filesystem::copy_file(maker->PublicKey(), folder / name); }
    // Only the system folder and the path check are set; the other sources keep their defaults,
    // and a test that gives no check passes an empty KeyPathCheck.
    TrustSetup Assemble(KeyPathCheck check = {}) {
        TrustSources sources;
        sources.systemFolder = folder;
        sources.checkPath = std::move(check);
        return AssembleTrustPolicy(sources);
    }
    // Each warning ends with a newline, so no warnings give an empty string and a case can search
    // the whole text for its expected words.
    static std::string Warnings(const TrustSetup& setup) {
        std::string text;
        for (const std::string& warning : setup.warnings) text += warning + "\n";
        return text;
    }

    test::TempDir dir;
    // Members are built in declaration order, so dir exists before folder is derived from it.
    std::filesystem::path folder = dir / "trusted-keys";
    std::unique_ptr<test::MinisignKeys> maker;
};

TEST_F(TrustSourcesTest, OnlyAPlainlyAbsentOrEmptyFolderLeavesSignaturesOptional) {
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::size_t keys;
        bool required;
        const char* warning;  // empty: none
    } cases[] = {
        {"a key", [&] { Key("maker.pub"); }, 1, true, ""},
        {"upper case", [&] { Key("maker.PUB"); }, 1, true, ""},
        {"empty folder", [] {}, 0, false, ""},
        {"no folder", [&] { std::filesystem::remove(folder); }, 0, false, ""},
        {"a file for a folder",
         [&] { std::filesystem::remove(folder); test::WriteFile(folder, "x"); }, 0, true,
         "trusted-keys: not a folder"},
        {"a file under a file", [&] {
             // The folder becomes a plain file and the path then points beneath it, so the
             // expected warning names inner; this change to folder is why the loop resets it.
             std::filesystem::remove(folder);
             test::WriteFile(folder, "x");
             folder /= "inner";
         }, 0, true, "inner: not a folder"},
        {"a .txt after .pub", [&] { Key("maker.pub"); Key("maker.pub.txt"); }, 1, true,
         "maker.pub.txt: not taken: only files named NAME.pub are read as keys"},
        {"only .pub", [&] { Key(".pub"); }, 0, true,
         ".pub: not taken: a key file needs a name before .pub"},
        {"a folder named .pub", [&] { std::filesystem::create_directory(folder / "sub.pub"); }, 0,
         true, "sub.pub: cannot open: Is a directory"},
        {"no key", [&] { test::WriteFile(folder / "broken.pub", "not a key\n"); }, 0, true,
         "broken.pub: ends after line 1 of 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored for every case because one case appends inner to folder; remove_all also
        // deletes a plain file an earlier case left at this path.
        folder = dir / "trusted-keys";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        c.prepare();
        const TrustSetup setup = Assemble();
        EXPECT_EQ(setup.policy.keys.size(), c.keys);
        EXPECT_EQ(setup.policy.Requires(), c.required);
        const std::string warnings = Warnings(setup);
        // An empty expectation demands no warnings at all; otherwise a substring is enough, since
        // a warning may start with the full path.
        if (*c.warning == '\0') {
            EXPECT_EQ(warnings, "");
        } else {
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        }
        EXPECT_EQ(setup.policy.warnings, setup.warnings);
    }
}

// The check returns a reason for a path it distrusts and an empty string for one it accepts; a
// distrusted key file is dropped with its reason, while a distrusted folder drops every key in it
// and leaves signatures required.
TEST_F(TrustSourcesTest, WhatTheSystemDistrustsGivesNoKeyAndRequiresSignatures) {
    Key("maker.pub");
    Key("other.pub");
    const TrustSetup file = Assemble([&](const std::filesystem::path& path) {
        return path.filename() == "other.pub" ? std::string("writable by others") : std::string();
    });
    ASSERT_EQ(file.policy.keys.size(), 1u);
    EXPECT_EQ(file.policy.keys[0].file, (folder / "maker.pub").string());
    ASSERT_EQ(file.warnings.size(), 1u);
    EXPECT_EQ(file.warnings[0], (folder / "other.pub").string() + ": not trusted: writable by others");

    const TrustSetup whole = Assemble([&](const std::filesystem::path& path) {
        return path == folder ? std::string("owned by user 1000") : std::string();
    });
    EXPECT_TRUE(whole.policy.keys.empty());
    EXPECT_TRUE(whole.policy.Requires());
    ASSERT_EQ(whole.warnings.size(), 1u);
    EXPECT_EQ(whole.warnings[0], folder.string() + ": not trusted, so none of its keys is taken: "
                                                   "owned by user 1000");
}

// Each case gives the status, body and error text of fetching the keys beside the page: a 404, or
// a 200 with an empty body, leaves signatures optional; a failed fetch, any other status or an
// unreadable key requires them, and a 500 takes no key even from a good body.
TEST_F(TrustSourcesTest, ThePagesKeysAreOptionalOnlyWhenTheServerHasNone) {
    const std::string key = test::ReadFile(maker->PublicKey());
    const struct {
        FetchedKeys fetched;
        std::size_t keys;
        bool required;
        const char* warning;
    } cases[] = {
        {{404, "", ""}, 0, false, ""},
        {{200, key, ""}, 1, true, ""},
        {{200, "", ""}, 0, false, ""},
        {{0, "", "Failed to fetch"}, 0, true, "trusted-keys.txt: could not be fetched: Failed to fetch"},
        {{0, "", ""}, 0, true, "trusted-keys.txt: could not be fetched"},
        {{500, key, ""}, 0, true, "trusted-keys.txt: the server answered 500"},
        {{403, "", ""}, 0, true, "trusted-keys.txt: the server answered 403"},
        {{200, "junk\n", ""}, 0, true, "trusted-keys.txt: key 1: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fetched.status);
        TrustSources sources;
        sources.pageKeys = c.fetched;
        const TrustSetup setup = AssembleTrustPolicy(sources);
        EXPECT_EQ(setup.policy.keys.size(), c.keys);
        EXPECT_EQ(setup.policy.Requires(), c.required);
        // The policy names where keys were looked for even when none was taken.
        EXPECT_EQ(setup.policy.keysFolder, "trusted-keys.txt beside the page");
        const std::string warnings = Warnings(setup);
        if (*c.warning == '\0') {
            EXPECT_EQ(warnings, "");
        } else {
            // rfind from position 0 can match only at the start, so the warning must begin with
            // the expected text.
            EXPECT_EQ(warnings.rfind(c.warning, 0), 0u) << warnings;
        }
    }
}

// A missing key file named outright is reported in keyFileProblem rather than as a warning; with
// only the good file and require set, one key is taken and nothing is warned.
TEST_F(TrustSourcesTest, ANamedKeyThatIsNoKeyStopsTheProgram) {
    TrustSources sources;
    sources.keyFiles = {maker->PublicKey(), dir / "missing.pub"};
    const TrustSetup setup = AssembleTrustPolicy(sources);
    EXPECT_NE(setup.keyFileProblem.find("missing.pub"), std::string::npos) << setup.keyFileProblem;
    sources.keyFiles = {maker->PublicKey()};
    sources.require = true;
    const TrustSetup good = AssembleTrustPolicy(sources);
    EXPECT_EQ(good.keyFileProblem, "");
    EXPECT_EQ(good.policy.keys.size(), 1u);
    EXPECT_TRUE(good.warnings.empty());
}

}  // namespace
}  // namespace fwu
