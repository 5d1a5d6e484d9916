// The firmware file a station is to flash, loaded and judged once before the station starts.
// A file that cannot be read, one read in a form it may not be read in, one not read whole
// and one the trust policy refuses would fail every unit alike, so no station starts on it;
// every program that runs a station asks here, so the rule is the same in each.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Downloader.h"
#include "FileForm.h"
#include "Outcomes.h"
#include "TrustPolicy.h"

namespace fwu::station {

struct FileInputs {
    std::filesystem::path file;
    // The form to read it in; none: a raw image when the name ends in ".bin" (any case),
    // Intel HEX otherwise.
    std::optional<FileForm> form;
    std::filesystem::path signature;  // empty: the file's own name with ".minisig"
    TrustPolicy policy;
};

// Why a file is no station's, in the order they are judged: a refused signature is said
// before a reading that ended early, as the download flow says them.
enum class FileVerdict {
    kFit,
    kUnreadable,    // not loaded (cannot be opened, read or parsed)
    kWrongForm,     // not to be read in the form asked for
    kUntrusted,     // loaded, but the trust policy refuses it
    kNotReadWhole,  // loaded, but the HEX reading ended early or met a wrong checksum
};

struct FileCheck {
    FileVerdict verdict = FileVerdict::kUnreadable;
    // The exit status that refusal ends a program with (kOk when fit).
    ExitStatus status = ExitStatus::kFileError;
    // Why not fit, naming the file: the reader's message, or for a loaded file the reason
    // the download flow would give every unit. Empty when fit.
    std::string problem;
    FileForm form = FileForm::kHex;  // the form it was read in
    // Once loaded (kFit, kUntrusted, kNotReadWhole): its checksum ("1A2B") and the verdict
    // on its signature, for the views' file and signature lines.
    std::string checksum;
    SignatureCheck signature;
    std::string version;  // the version: word of a good signature; empty otherwise

    bool Fit() const { return verdict == FileVerdict::kFit; }
    bool Loaded() const {
        return verdict != FileVerdict::kUnreadable && verdict != FileVerdict::kWrongForm;
    }
};

// Loads `inputs.file` into `downloader` under `inputs.policy` and judges it. `downloader`
// then holds the file for Station (when fit) and for the views' warnings (its FileReport).
FileCheck PrepareFile(CDownloader& downloader, FileInputs inputs);

}  // namespace fwu::station
