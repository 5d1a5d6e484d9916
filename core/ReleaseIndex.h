// The releases of a web page's firmware/ folder: each firmware file (.hex or .bin, any case)
// with its minisign signature (NAME.minisig) beside it, described by the signature's trusted
// comment as FirmwareClaims.h reads it, newest version first (VersionOrder.h). The page offers
// the first release whose for: lists the chosen device; the signature itself is checked by the
// page's core when the release is downloaded, so nothing here is trusted yet.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace fwu {

struct Release {
    std::string file;       // the firmware file's name in the folder
    std::string signature;  // its .minisig's name
    std::string version;    // the version: word; empty without one
    std::string devices;    // the for: word's value as written; empty without one
};

enum class ReleaseFolderResult {
    kOk,
    kCannotList,     // the folder cannot be listed
    kBadSignature,   // a .minisig cannot be read, is no signature, or its comment is not understood
};

struct ReleaseFolder {
    ReleaseFolderResult result = ReleaseFolderResult::kOk;
    std::string error;                  // why, naming the folder or file; empty when kOk
    std::vector<Release> releases;      // newest first; equal versions by file name
    std::vector<std::string> warnings;  // a file left out for want of its .minisig, a release without version:
};

ReleaseFolder ReadReleaseFolder(const std::filesystem::path& folder);

}  // namespace fwu
