/*
 * Builds the pattern image and loads any image into a CDownloader by writing it to a uniquely
 * named temporary .bin file, reading it back through LoadBinFile, deleting the file and asserting
 * that the downloader holds exactly the bytes written.
 */
#include "EngineTestSupport.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace fwu::test {

Image PatternImage() {
    Image image{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 13 + 1);
    }
    return image;
}

void LoadImage(CDownloader& downloader, const Image& image) {
    // Test cases run as parallel processes: a random name keeps their files apart.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
        ("fwu-engine-test-" + std::to_string(std::random_device{}()) + ".bin");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()),
                  static_cast<std::streamsize>(image.size()));
    }
    const bool loaded = downloader.LoadBinFile(file);
    // Removed before the assertions, so a failed load still leaves no file behind.
    std::filesystem::remove(file);
    ASSERT_TRUE(loaded) << downloader.GetFileReport().message;
    ASSERT_EQ(downloader.GetImage(), image);
}

}  // namespace fwu::test
