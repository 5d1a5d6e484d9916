/*
 * Assembles a TrustPolicy from the system folder, the page's fetched key list and the user's key
 * files, in that order, then applies --require-signature. Each problem with a present source goes
 * through Warn, which makes signatures required and records the warning both in the policy and in
 * the setup. Each source that is set overwrites keysFolder, so the page's name wins when both are
 * given. The user's key files are not warned about: the first bad one stops the assembly.
 */
#include "TrustSources.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "RawImageFile.h"

namespace fwu {

namespace {

void Warn(TrustSetup& setup, std::string warning) {
    setup.policy.requireSignature = true;
    // The policy's copy reaches each SignatureCheck for messages; the setup's copy is for the
    // program to print.
    setup.policy.warnings.push_back(warning);
    setup.warnings.push_back(std::move(warning));
}

bool EndsInPub(const std::string& name) {
    if (name.size() < 4) return false;
    // The suffix test ignores case, so "KEY.PUB" is read as well.
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return end == ".pub";
}

// Why the folder's entry `path` is not read as a key; empty when it is.
std::string WhyNotTaken(const std::filesystem::path& path, const KeyPathCheck& check) {
    const std::string name = DisplayName(path.filename());
    if (!EndsInPub(name)) return "not taken: only files named NAME.pub are read as keys";
    if (name.size() == 4) return "not taken: a key file needs a name before .pub";
    // A FIFO or folder is the key reader's to name: it opens without blocking and says what it is.
    if (check) {
        if (std::string why = check(path); !why.empty()) return "not trusted: " + why;
    }
    return {};
}

// The folder's entries in name order, or why it cannot be listed.
std::string ListFolder(const std::filesystem::path& folder,
                       std::vector<std::filesystem::path>& entries) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        entries.push_back(it->path());
    }
    if (ec) return "cannot be listed: " + ec.message();
    // Sorting fixes the order of keys and warnings, whatever order the system lists the entries
    // in.
    std::sort(entries.begin(), entries.end());
    return {};
}

// Whether the folder is there to be read; false, with a warning unless it is plainly absent,
// when it is not.
bool FolderIsThere(const std::filesystem::path& folder, const KeyPathCheck& check,
                   TrustSetup& setup) {
    const std::string name = DisplayName(folder);
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(folder, ec);
    // A path through a file (ENOTDIR) is no folder, while only ENOENT is plainly absent.
    if (ec != std::errc::not_a_directory && status.type() == std::filesystem::file_type::not_found) {
        return false;
    }
    if (ec && ec != std::errc::not_a_directory) {
        Warn(setup, name + ": cannot be read: " + ec.message());
        return false;
    }
    // ENOTDIR, or a path that exists but is not a directory, is warned as not a folder.
    if (ec || status.type() != std::filesystem::file_type::directory) {
        Warn(setup, name + ": not a folder");
        return false;
    }
    if (check) {
        if (std::string why = check(folder); !why.empty()) {
            // A distrusted folder is skipped whole: none of its entries is checked or read.
            Warn(setup, name + ": not trusted, so none of its keys is taken: " + why);
            return false;
        }
    }
    return true;
}

void AddFolder(const std::filesystem::path& folder, const KeyPathCheck& check, TrustSetup& setup) {
    // Set before any check, so messages name the folder even when it is absent or refused.
    setup.policy.keysFolder = DisplayName(folder);
    if (!FolderIsThere(folder, check, setup)) return;
    std::vector<std::filesystem::path> entries;
    if (std::string why = ListFolder(folder, entries); !why.empty()) {
        Warn(setup, DisplayName(folder) + ": " + why);
        return;
    }
    for (const std::filesystem::path& entry : entries) {
        if (std::string why = WhyNotTaken(entry, check); !why.empty()) {
            Warn(setup, DisplayName(entry) + ": " + why);
        } else if (std::string problem = AddTrustedKeyFile(setup.policy, entry); !problem.empty()) {
            Warn(setup, std::move(problem));
        }
    }
}

void AddPageKeys(const FetchedKeys& fetched, const std::string& name, TrustSetup& setup) {
    setup.policy.keysFolder = name + " beside the page";
    // A 404 alone leaves signatures optional, with no warning.
    if (fetched.status == 404) return;
    if (fetched.status == 0) {
        Warn(setup, name + ": could not be fetched" +
                        (fetched.error.empty() ? std::string() : ": " + fetched.error));
        return;
    }
    if (fetched.status != 200) {
        Warn(setup, name + ": the server answered " + std::to_string(fetched.status));
        return;
    }
    for (std::string& problem : AddTrustedKeysText(setup.policy, fetched.text, name)) {
        Warn(setup, std::move(problem));
    }
}

}  // namespace

TrustSetup AssembleTrustPolicy(const TrustSources& sources) {
    TrustSetup setup;
    if (!sources.systemFolder.empty()) AddFolder(sources.systemFolder, sources.checkPath, setup);
    if (sources.pageKeys) AddPageKeys(*sources.pageKeys, sources.pageKeysName, setup);
    for (const std::filesystem::path& file : sources.keyFiles) {
        // The first file that is no key stops the loop with kFileError; keys added before it stay
        // in the policy and later files are not read.
        setup.keyFileProblem = AddTrustedKeyFile(setup.policy, file);
        if (!setup.keyFileProblem.empty()) {
            setup.stopWith = ExitStatus::kFileError;
            break;
        }
    }
    // Applied last, so the flag can add a requirement but never clears one a warning set.
    setup.policy.requireSignature = setup.policy.requireSignature || sources.require;
    return setup;
}

std::string TrustWarningText(const std::string& warning) {
    return warning + "; signatures are required all the same";
}

}  // namespace fwu
