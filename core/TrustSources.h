// The trust policy from its sources, assembled the same way for every program: the system's
// trusted-keys folder, the key files the user names, --require-signature, and the page's
// trusted-keys.txt as its fetch gave it.
//
// It fails closed. Only a source that is plainly absent (no folder at all; the page's server
// answers 404) leaves signatures optional. A source that is there but cannot be listed, read
// or trusted makes them required, and is named in a warning with why: a folder that cannot be
// listed, a path that is no folder, a folder or key file that others may change, a file in the
// folder that is not taken, a failed fetch or any HTTP status but 200 and 404.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Outcomes.h"
#include "TrustPolicy.h"

namespace fwu {

// Why the operating system lets someone else than an administrator change `path` (the keys
// folder or a key file in it), so that it may not be trusted: "writable by others", "owned by
// user 1000". Empty when it may be trusted.
using KeyPathCheck = std::function<std::string(const std::filesystem::path& path)>;

// What the page's fetch of its trusted-keys.txt gave.
struct FetchedKeys {
    int status = 0;     // the HTTP status; 0 when the fetch got no answer
    std::string text;   // the body, for status 200
    std::string error;  // why the fetch failed (status 0), as the browser said it
};

struct TrustSources {
    std::filesystem::path systemFolder;  // the system's trusted-keys folder; empty: none
    KeyPathCheck checkPath;              // the system's; empty: nothing is distrusted
    std::vector<std::filesystem::path> keyFiles;  // named by the user; each must be a key
    bool require = false;                         // --require-signature
    std::optional<FetchedKeys> pageKeys;          // the page's trusted-keys.txt
    std::string pageKeysName = "trusted-keys.txt";
};

struct TrustSetup {
    TrustPolicy policy;  // its warnings are those below
    // Each source that makes signatures required although it gave no key, "<source>: <why>".
    std::vector<std::string> warnings;
    // Why a file of keyFiles is no key ("k.pub: line 2: ..."); the program should stop, with
    // `stopWith` (a file that cannot be used: ExitStatus::kFileError), in every program alike.
    std::string keyFileProblem;
    ExitStatus stopWith = ExitStatus::kOk;
};

TrustSetup AssembleTrustPolicy(const TrustSources& sources);

// "<warning>; signatures are required all the same": a warning as every program shows it.
std::string TrustWarningText(const std::string& warning);

}  // namespace fwu
