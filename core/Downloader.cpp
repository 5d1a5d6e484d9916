// CDownloader's image side: construction, raw and HEX loads, raw save, checksum.
#include "Downloader.h"

#include <fstream>

#include "FileAccess.h"
#include "HexReader.h"
#include "RawImageFile.h"
#include "Sha256.h"

namespace fwu {

CDownloader::CDownloader(HidTransport& transport)
    : device(transport), image(std::make_unique<Image>()) {
    image->fill(kHexFill);
}

CDownloader::~CDownloader() { CloseDevice(); }

namespace {

// A firmware file is read into memory whole, so that its signature check, its image and its
// SHA-256 come from one reading; a file this large is no 16 KB image anyway.
constexpr std::size_t kMaxHeldFile = 64 * 1024 * 1024;

FileReport OpenFailure(std::string message) {
    FileReport report;
    report.result = FileResult::kCannotOpen;
    report.message = std::move(message);
    return report;
}

using ImageReader = FileReport (*)(std::istream&, const std::string&, Image&);

ImageReader ReaderFor(FileForm form) { return form == FileForm::kBin ? &ReadRaw : &ReadHex; }

FileReport ReadStreamed(ImageReader read, const std::filesystem::path& path, Image& out) {
    InputFile file;
    if (std::string refused = OpenForReading(path, file, kMaxFirmwareFileSize); !refused.empty()) {
        return OpenFailure(std::move(refused));
    }
    return read(file, DisplayName(path), out);
}

std::optional<FileForm> SignedForm(const SignatureCheck& check) {
    if (check.state != SignatureState::kGood) return std::nullopt;
    return check.claims.form;
}

}  // namespace

// Both loads read into a fresh buffer: a file that fails half-way must not leave a mixture
// behind that the next download would flash. The file is read once into memory, and the
// signature check, the image, the form's judgement and the SHA-256 all come from those bytes,
// so the file cannot change between them (a new build copied over it while the station runs
// must not be recorded as what was flashed). Only a file too large to hold is streamed: its
// signature is then bad and its SHA-256 unknown.
bool CDownloader::LoadWith(FileForm form, const std::filesystem::path& path,
                           const std::filesystem::path& signature, bool explicitSignature) {
    std::error_code ec;
    const bool toCheck = trustPolicy.Requires() || explicitSignature ||
                         std::filesystem::exists(signature, ec);
    SignatureCheck check = UncheckedSignature(trustPolicy, path, signature, SignatureState::kNone,
                                              "no signature file " + DisplayName(signature));
    const ImageReader read = ReaderFor(form);
    auto fresh = std::make_unique<Image>();
    std::string bytes;
    bool tooLarge = false;
    if (FileReport failed = ReadWholeFile(path, kMaxHeldFile, bytes, tooLarge); !failed.ok()) {
        fileReport = std::move(failed);
        return false;
    }
    std::optional<std::string> digest;
    if (!tooLarge) {
        MemoryInput in(bytes);
        fileReport = read(in, DisplayName(path), *fresh);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        if (toCheck) {
            check = CheckSignature(trustPolicy, path, {data, bytes.size()}, signature, explicitSignature);
        }
        digest = Sha256Hex(bytes);
    } else {
        fileReport = ReadStreamed(read, path, *fresh);
        if (toCheck) {
            check = UncheckedSignature(trustPolicy, path, signature, SignatureState::kBad,
                                       "the file is too large to check its signature");
        }
    }
    // Before the reader's own verdict: read in the wrong form, the file's faults are no faults.
    if (std::string refused = FormRefusal(DisplayName(path), form, SignedForm(check), bytes);
        !refused.empty()) {
        fileReport = FileReport{};
        fileReport.result = FileResult::kWrongForm;
        fileReport.message = std::move(refused);
        return false;
    }
    if (!fileReport.ok()) return false;
    ReplaceImage(*fresh);
    imageReport = fileReport;
    signatureCheck = std::move(check);
    fileSha256 = std::move(digest);
    return true;
}

bool CDownloader::LoadBinFile(const std::filesystem::path& path) {
    return LoadWith(FileForm::kBin, path, SignaturePathFor(path), false);
}

bool CDownloader::LoadHexFile(const std::filesystem::path& path) {
    return LoadWith(FileForm::kHex, path, SignaturePathFor(path), false);
}

bool CDownloader::LoadBinFile(const std::filesystem::path& path,
                              const std::filesystem::path& signature) {
    return LoadWith(FileForm::kBin, path, signature, true);
}

bool CDownloader::LoadHexFile(const std::filesystem::path& path,
                              const std::filesystem::path& signature) {
    return LoadWith(FileForm::kHex, path, signature, true);
}

bool CDownloader::SaveBinFile(const std::filesystem::path& path) {
    fileReport = WriteRawFile(path, *image);
    return fileReport.ok();
}

void CDownloader::UseImageOf(const CDownloader& loaded_) {
    *image = *loaded_.image;
    imageReport = loaded_.imageReport;
    signatureCheck = loaded_.signatureCheck;
    fileSha256 = loaded_.fileSha256;
}

int CDownloader::GetChecksum() const { return ImageChecksum(*image); }

void CDownloader::ReplaceImage(const Image& fresh) { *image = fresh; }

const FileReport& CDownloader::GetImageReport() const {
    static const FileReport kNoneLoaded;
    return imageReport ? *imageReport : kNoneLoaded;
}

}  // namespace fwu
