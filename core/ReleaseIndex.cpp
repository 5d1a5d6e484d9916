/*
 * Builds the release list of a firmware folder. It lists the folder's names and keeps each .hex or
 * .bin whose NAME.minisig is also listed. It parses that signature's trusted comment into
 * FirmwareClaims and records the version and the for: value. A firmware file without its signature
 * is left out with a warning. One signature that cannot be read, parsed or understood ends the
 * whole read with kBadSignature and that file's message. The kept releases are sorted newest
 * version first. Nothing here verifies a signature; it only reads what the signature file claims.
 */
#include "ReleaseIndex.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>
#include <variant>

#include "FirmwareClaims.h"
#include "Minisign.h"
#include "RawImageFile.h"
#include "VersionOrder.h"

namespace fwu {

namespace {

std::filesystem::path InFolder(const std::filesystem::path& folder, const std::string& name) {
    // The name's bytes are handed over as UTF-8, the same encoding DisplayName produced when the
    // name was listed, so the path leads back to the same entry.
    return folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

bool IsFirmwareName(const std::string& name) {
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The extension is matched case-insensitively, so FW.HEX and a.Bin both count; the length
    // check rejects a name that is only ".hex" (4 characters), while "a.hex" (5) passes.
    return lower.size() > 4 && (lower.ends_with(".hex") || lower.ends_with(".bin"));
}

// The names in `folder`, in order; false when it cannot be listed.
bool ListNames(const std::filesystem::path& folder, std::set<std::string>& names, std::string& error) {
    std::error_code ec;
    // The loop stops at the first error, whether from opening the folder or from advancing; the
    // set keeps the names sorted and without duplicates, so listing order does not matter.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        names.insert(DisplayName(it->path().filename()));
    }
    if (ec) error = DisplayName(folder) + ": cannot list: " + ec.message();
    return !ec;
}

// The claims of the signature at `path`; false (and `error`) when there are none to read.
bool ReadClaims(const std::filesystem::path& path, FirmwareClaims& claims, std::string& error) {
    ReadResult<std::string> text = ReadSmallFile(path);
    if (auto* failed = std::get_if<ReadError>(&text)) {
        error = failed->text;
        return false;
    }
    ReadResult<MinisignSignature> signature = ParseSignature(std::get<std::string>(text));
    if (auto* failed = std::get_if<ReadError>(&signature)) {
        error = DisplayName(path) + ": " + failed->text + " (not a minisign signature)";
        return false;
    }
    claims = ParseTrustedComment(std::get<MinisignSignature>(signature).trustedComment);
    if (!claims.Understood()) {
        error = DisplayName(path) + ": its trusted comment is not understood: " +
                claims.problemText + "; every program would refuse the file: sign it again";
        return false;
    }
    return true;
}

std::string WordValue(const FirmwareClaims& claims, const std::string& key) {
    for (const TrustedWord& word : claims.words) {
        if (word.key == key) return word.value;
    }
    return {};
}

void SortNewestFirst(std::vector<Release>& releases) {
    std::stable_sort(releases.begin(), releases.end(), [](const Release& a, const Release& b) {
        const int order = CompareVersions(a.version, b.version);
        // Versions that compare equal fall back to the file name, so "a.hex" comes before "b.hex"
        // and the order is the same on every run.
        return order != 0 ? order > 0 : a.file < b.file;
    });
}

}  // namespace

ReleaseFolder ReadReleaseFolder(const std::filesystem::path& folder) {
    ReleaseFolder result;
    std::set<std::string> names;
    if (!ListNames(folder, names, result.error)) {
        result.result = ReleaseFolderResult::kCannotList;
        return result;
    }
    // The set is walked in byte order, so when several signatures are bad, the one reported is the
    // first name in that order.
    for (const std::string& file : names) {
        if (!IsFirmwareName(file)) continue;
        const std::string signature = file + ".minisig";
        const std::filesystem::path shown = InFolder(folder, file);
        if (!names.contains(signature)) {
            result.warnings.push_back(DisplayName(shown) + " has no " + signature + " beside it: left out");
            continue;
        }
        FirmwareClaims claims;
        // ReadClaims writes its message straight into result.error, and the releases gathered so
        // far are returned with it.
        if (!ReadClaims(InFolder(folder, signature), claims, result.error)) {
            result.result = ReleaseFolderResult::kBadSignature;
            return result;
        }
        // A release without version: is still kept and offered, only with a warning.
        if (claims.version.empty()) {
            result.warnings.push_back(DisplayName(shown) + ".minisig names no version:");
        }
        // The for: value is kept as written; it is empty when the comment has no such word, and
        // the first one wins when there are several.
        result.releases.push_back({file, signature, claims.version, WordValue(claims, "for")});
    }
    SortNewestFirst(result.releases);
    return result;
}

}  // namespace fwu
