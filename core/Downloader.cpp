// CDownloader's image side: construction, raw and HEX loads, raw save, checksum.
#include "Downloader.h"

#include <fstream>

#include "FileAccess.h"
#include "HexReader.h"
#include "RawImageFile.h"

namespace fwu {

CDownloader::CDownloader(HidTransport& transport)
    : device(transport), image(std::make_unique<Image>()) {
    image->fill(kHexFill);
}

CDownloader::~CDownloader() { CloseDevice(); }

namespace {

// A firmware file is read into memory whole only when its signature is to be checked; a
// file this large is no 16 KB image anyway.
constexpr std::size_t kMaxCheckedFile = 64 * 1024 * 1024;

FileReport OpenFailure(std::string message) {
    FileReport report;
    report.result = FileResult::kCannotOpen;
    report.message = std::move(message);
    return report;
}

FileReport ReadStreamed(FileReport (*read)(std::istream&, const std::string&, Image&), const std::filesystem::path& path, Image& out) {
    std::ifstream file;
    if (std::string refused = OpenForReading(path, file); !refused.empty()) {
        return OpenFailure(std::move(refused));
    }
    return read(file, DisplayName(path), out);
}

}  // namespace

// Both loads read into a fresh buffer: a file that fails half-way must not leave a mixture
// behind that the next download would flash. When there is a signature to check (or one is
// required), the file is read once into memory and both the check and the image come from
// those bytes, so the file cannot change between them.
bool CDownloader::LoadWith(ImageReader read, const std::filesystem::path& path,
                           const std::filesystem::path& signature, bool explicitSignature) {
    std::error_code ec;
    const bool toCheck = trustPolicy.Requires() || explicitSignature ||
                         std::filesystem::exists(signature, ec);
    SignatureCheck check = UncheckedSignature(trustPolicy, path, signature, SignatureState::kNone,
                                              "no signature file " + DisplayName(signature));
    auto fresh = std::make_unique<Image>();
    std::string bytes;
    bool tooLarge = false;
    if (toCheck) {
        if (std::string failed = ReadWholeFile(path, kMaxCheckedFile, bytes, tooLarge); !failed.empty()) {
            fileReport = OpenFailure(std::move(failed));
            return false;
        }
    }
    if (toCheck && !tooLarge) {
        MemoryInput in(bytes);
        fileReport = read(in, DisplayName(path), *fresh);
        const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
        check = CheckSignature(trustPolicy, path, {data, bytes.size()}, signature, explicitSignature);
    } else {
        fileReport = ReadStreamed(read, path, *fresh);
        if (tooLarge) {
            check = UncheckedSignature(trustPolicy, path, signature, SignatureState::kBad,
                                       "the file is too large to check its signature");
        }
    }
    if (!fileReport.ok()) return false;
    ReplaceImage(*fresh);
    imageReport = fileReport;
    signatureCheck = std::move(check);
    return true;
}

bool CDownloader::LoadBinFile(const std::filesystem::path& path) {
    return LoadWith(&ReadRaw, path, SignaturePathFor(path), false);
}

bool CDownloader::LoadHexFile(const std::filesystem::path& path) {
    return LoadWith(&ReadHex, path, SignaturePathFor(path), false);
}

bool CDownloader::LoadBinFile(const std::filesystem::path& path,
                              const std::filesystem::path& signature) {
    return LoadWith(&ReadRaw, path, signature, true);
}

bool CDownloader::LoadHexFile(const std::filesystem::path& path,
                              const std::filesystem::path& signature) {
    return LoadWith(&ReadHex, path, signature, true);
}

bool CDownloader::SaveBinFile(const std::filesystem::path& path) {
    fileReport = WriteRawFile(path, *image);
    return fileReport.ok();
}

void CDownloader::UseImageOf(const CDownloader& loaded_) {
    *image = *loaded_.image;
    imageReport = loaded_.imageReport;
    signatureCheck = loaded_.signatureCheck;
}

int CDownloader::GetChecksum() const { return ImageChecksum(*image); }

void CDownloader::ReplaceImage(const Image& fresh) { *image = fresh; }

const FileReport& CDownloader::GetImageReport() const {
    static const FileReport kNoneLoaded;
    return imageReport ? *imageReport : kNoneLoaded;
}

}  // namespace fwu
