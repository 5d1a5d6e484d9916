/*
 * Implements the image-test helpers. TempDir makes a randomly named folder under the system
 * temporary folder and removes it with its contents on destruction. The file helpers write and
 * read whole files in binary. HexRecord builds one Intel HEX record line with its checksum, and
 * ImageWith gives a filled image with a few bytes placed in it.
 */
#include "ImageTestFiles.h"

#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

namespace fwu::test {

TempDir::TempDir() {
    std::random_device random;
    // Up to 100 random names are tried. create_directory returns false when the name already
    // exists, so a clash simply moves on to another name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = std::filesystem::temp_directory_path() /
               ("fwu-image-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(path)) return;
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so both a file that cannot be opened and a failed write throw.
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    // Nothing is checked here, so a missing file reads as an empty string.
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string HexRecord(int type, unsigned address, const std::vector<std::uint8_t>& data) {
    // The record bytes are the data length, the address high byte then low byte (only the low 16
    // bits are kept), and the type, followed by the data.
    std::vector<std::uint8_t> bytes = {static_cast<std::uint8_t>(data.size()),
                                       static_cast<std::uint8_t>(address >> 8),
                                       static_cast<std::uint8_t>(address),
                                       static_cast<std::uint8_t>(type)};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t b : bytes) sum += b;
    // This is the two's complement of the byte sum. For example, 04 00 00 00 01 02 03 04 sums to
    // 0x0E, and 0x100 - 0x0E gives F2. A sum whose low byte is 0 gives 0x100, which the cast turns
    // into 00.
    bytes.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    std::string line = ":";
    char digits[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    return line;
}

Image ImageWith(std::uint8_t fill, std::size_t address, std::initializer_list<std::uint8_t> bytes) {
    Image image;
    image.fill(fill);
    // at() checks each index, so bytes placed past the image's end throw instead of writing.
    for (std::uint8_t b : bytes) image.at(address++) = b;
    return image;
}

}  // namespace fwu::test
