// Helpers for the image-side tests: a scratch folder, whole-file I/O, and HEX record text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "FirmwareImage.h"

namespace fwu::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return path / name;
    }

private:
    std::filesystem::path path;
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

// One record line, upper-case, with its correct checksum and no line end.
std::string HexRecord(int type, unsigned address, const std::vector<std::uint8_t>& data);

// An image of `fill` bytes with `bytes` placed from `address` on.
Image ImageWith(std::uint8_t fill, std::size_t address = 0,
                std::initializer_list<std::uint8_t> bytes = {});

}  // namespace fwu::test
