// Helpers for the download engine's tests: a recognisable image, and loading it into a
// CDownloader through a scratch .bin file.
#pragma once

#include "Downloader.h"
#include "FirmwareImage.h"

namespace fwu::test {

// Every byte differs from its neighbours and from the byte 256 further on, so a report that
// carries the wrong slice of the image shows.
Image PatternImage();

// Loads `image` as the downloader's image (through a temporary .bin file, removed again).
void LoadImage(CDownloader& downloader, const Image& image);

}  // namespace fwu::test
