// index: FOLDER/index.json, the web page's list of the signed releases in its firmware/ folder.
#include <nlohmann/json.hpp>

#include "Commands.h"
#include "ExitCode.h"
#include "Messages.h"
#include "RawImageFile.h"
#include "ReleaseIndex.h"

namespace fwu::cli {

namespace {

// Builds the index document with ordered_json, so each release's keys stay in the order file,
// signature, version, for, and the releases stay in the order ReadReleaseFolder returned them.
std::string IndexText(const std::vector<Release>& releases) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Release& release : releases) {
        list.push_back({{"file", release.file},
                        {"signature", release.signature},
                        {"version", release.version},
                        {"for", release.devices}});
    }
    const nlohmann::ordered_json index = {{"releases", list}};
    // Indented by two spaces, with any invalid UTF-8 in a name or comment replaced instead of
    // throwing, and ended by a newline.
    return index.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

int RunIndex(const std::string& folderArgument) {
    const std::filesystem::path folder = PathFromUtf8(folderArgument);
    const ReleaseFolder found = ReadReleaseFolder(folder);
    for (const std::string& warning : found.warnings) PrintError("warning: {}", warning);
    // Warnings are printed even when the folder fails; any result but kOk returns before writing,
    // so an existing index.json is left as it was.
    if (found.result != ReleaseFolderResult::kOk) {
        PrintError("{}; index.json was not written", found.error);
        return kExitFileError;
    }
    const std::filesystem::path index = folder / "index.json";
    // Whole or not at all: the page never reads half an index.
    if (const FileReport written = WriteWholeFile(index, IndexText(found.releases)); !written.ok()) {
        PrintError(written.message);
        return kExitFileError;
    }
    const std::size_t count = found.releases.size();
    // Singular only for exactly one: 1 gives "1 release", 0 or 3 give "0 releases", "3 releases".
    PrintOut(fmt::format("{}: {} release{}\n", DisplayName(index), count, count == 1 ? "" : "s"));
    return kExitOk;
}

}  // namespace fwu::cli
