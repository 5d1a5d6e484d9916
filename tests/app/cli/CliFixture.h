// Runs the built firmware-update in a scratch folder of firmware files made up for each test.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FirmwareImage.h"
#include "Subprocess.h"

namespace fwu::test {

// The image every generated "full.hex" / "full.bin" holds: no byte is the fill value's
// accident, and neighbouring reports differ.
Image PatternImage();

// The image as Intel HEX: 16-byte data records and the end-of-file record.
std::string HexText(const Image& image);

// Count of the lines of `text` and the lines themselves.
std::vector<std::string> Lines(const std::string& text);

// `a` followed by `b`: a command line and its options.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b);

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes `content` to `name` in the scratch folder; returns its path (UTF-8).
    std::string File(const std::string& name, const std::string& content);
    std::string Path(const std::string& name) const;
    // full.hex (PatternImage()) and eof.hex (only an end-of-file record), ready made.
    std::string FullHex() const { return fullHex; }
    std::string EofHex() const { return eofHex; }

    // Runs firmware-update; output lines end in "\n" on every system.
    RunResult Run(const std::vector<std::string>& arguments, const RunOptions& options = {});

private:
    std::filesystem::path scratch;
    std::string fullHex;
    std::string eofHex;
};

}  // namespace fwu::test
