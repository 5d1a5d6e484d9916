// Keys and signatures made at test time with the minisign program, so that no private key is
// ever committed. The tests that need it skip when minisign is not installed.
#pragma once

#include <filesystem>
#include <string>

namespace fwu::test {

// Whether the minisign program is there to run.
bool MinisignAvailable();

// What `minisign -V` said: its exit status (0 verified, 1 a signature does not hold, 2 the
// files could not be read) and, when verified, the trusted comment it printed.
struct MinisignVerdict {
    int status = -1;
    std::string trustedComment;
};
MinisignVerdict VerifyWithMinisign(const std::filesystem::path& publicKey,
                                   const std::filesystem::path& file,
                                   const std::filesystem::path& signature);

// A key pair without a password, made in `folder` as NAME.pub and NAME.key.
class MinisignKeys {
public:
    MinisignKeys(const std::filesystem::path& folder, const std::string& name);

    const std::filesystem::path& PublicKey() const { return pub; }

    // Signs `file` into `signature` (default: FILE.minisig) with this trusted comment (empty:
    // minisign's default); `legacy` signs the file itself rather than its hash.
    std::filesystem::path Sign(const std::filesystem::path& file, const std::string& comment = {},
                               bool legacy = false, std::filesystem::path signature = {}) const;

private:
    std::filesystem::path pub;
    std::filesystem::path key;
};

}  // namespace fwu::test
