/*
 * Gives each CLI test a fresh scratch folder under the system temp directory, named from two
 * random numbers, holding full.hex and eof.hex, and removed in TearDown. File and Path take names
 * as UTF-8 bytes. Run starts the program named by FWU_CLI_PROGRAM for that folder and strips
 * carriage returns from both streams.
 */
#include "CliFixture.h"

#include <fstream>
#include <random>
#include <sstream>

#include <fmt/core.h>

#ifndef FWU_CLI_PROGRAM
#error "FWU_CLI_PROGRAM must name the firmware-update program under test"
#endif

namespace fwu::test {

namespace {

// Builds the path from UTF-8 code units, so non-ASCII names do not depend on the system's narrow
// encoding.
std::filesystem::path Utf8Path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string WithoutCarriageReturns(std::string text) {
    std::erase(text, '\r');
    return text;
}

}  // namespace

Image PatternImage() {
    Image image;
    for (std::size_t i = 0; i < image.size(); ++i) {
        // Values fall in 0 to 250, so no byte is 0xFF; for example, bytes 0 and 1 are 1 and 8, and
        // byte 256 is (1792 + 13 + 1) % 251 = 49.
        image[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8) * 13 + 1) % 251);
    }
    return image;
}

std::string HexText(const Image& image) {
    std::string text;
    for (std::size_t address = 0; address < image.size(); address += 16) {
        // The record checksum is the two's complement of the sum of the count (16), both address
        // bytes and the data; addresses print as four hex digits.
        std::size_t sum = 16 + (address >> 8) + (address & 0xFF);
        std::string line = fmt::format(":10{:04X}00", address);
        for (std::size_t i = address; i < address + 16; ++i) {
            line += fmt::format("{:02X}", image[i]);
            sum += image[i];
        }
        text += line + fmt::format("{:02X}\n", (0x100 - (sum & 0xFF)) & 0xFF);
    }
    return text + ":00000001FF\n";
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

void CliTest::SetUp() {
    std::random_device random;
    scratch = std::filesystem::temp_directory_path() /
              fmt::format("fwu-cli-test-{:08x}{:08x}", random(), random());
    std::filesystem::create_directories(scratch);
    fullHex = File("full.hex", HexText(PatternImage()));
    eofHex = File("eof.hex", ":00000001FF\n");
}

void CliTest::TearDown() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
}

std::string CliTest::Path(const std::string& name) const {
    const std::u8string utf8 = (scratch / Utf8Path(name)).u8string();
    return std::string(utf8.begin(), utf8.end());
}

std::string CliTest::File(const std::string& name, const std::string& content) {
    std::ofstream out(scratch / Utf8Path(name), std::ios::binary);
    out << content;
    return Path(name);
}

RunResult CliTest::Run(const std::vector<std::string>& arguments, const RunOptions& options) {
    RunResult result = RunProgram(FWU_CLI_PROGRAM, arguments, scratch, options);
    // A non-fatal expectation: the test goes on with whatever output was captured.
    EXPECT_FALSE(result.timedOut) << "firmware-update did not end in time";
    result.out = WithoutCarriageReturns(result.out);
    result.err = WithoutCarriageReturns(result.err);
    return result;
}

}  // namespace fwu::test
