// CDownloader's image side: construction, raw and HEX loads, raw save, checksum.
#include "Downloader.h"

#include "HexReader.h"
#include "RawImageFile.h"

namespace fwu {

CDownloader::CDownloader(HidTransport& transport)
    : device(transport), image(std::make_unique<Image>()) {
    image->fill(kHexFill);
}

CDownloader::~CDownloader() { CloseDevice(); }

// Both loads read into a fresh buffer: a file that fails half-way must not leave a mixture
// behind that the next download would flash.
bool CDownloader::LoadWith(ImageReader read, const std::filesystem::path& path) {
    auto fresh = std::make_unique<Image>();
    fileReport = read(path, *fresh);
    if (!fileReport.ok()) return false;
    ReplaceImage(*fresh);
    imageReport = fileReport;
    return true;
}

bool CDownloader::LoadBinFile(const std::filesystem::path& path) {
    return LoadWith(&ReadRawFile, path);
}

bool CDownloader::LoadHexFile(const std::filesystem::path& path) {
    return LoadWith(&ReadHexFile, path);
}

bool CDownloader::SaveBinFile(const std::filesystem::path& path) {
    fileReport = WriteRawFile(path, *image);
    return fileReport.ok();
}

void CDownloader::UseImageOf(const CDownloader& loaded_) {
    *image = *loaded_.image;
    loaded = loaded_.loaded;
    imageReport = loaded_.imageReport;
}

int CDownloader::GetChecksum() const { return ImageChecksum(*image); }

void CDownloader::ReplaceImage(const Image& fresh) {
    *image = fresh;
    loaded = 1;
}

}  // namespace fwu
