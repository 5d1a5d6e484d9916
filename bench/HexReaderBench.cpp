// Load time of a full 16 KB image written as 16-byte records (about 46 KB of text), in ns per
// byte of text, beside a plain byte-sum loop over the same text as the floor no reader can
// beat. Run by scripts/bench-hex.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <numeric>
#include <random>
#include <streambuf>
#include <string>

#include "HexReader.h"

namespace {

// Builds one data record of type 00: the count, a four-digit address, the bytes, then a checksum
// chosen so that the count, both address bytes, the data and the checksum add to zero in their low
// byte. For count 16 at address 0x0010 the sum starts at 32; a data sum of 0x1E0 brings it to
// 0x200, which gives checksum 00.
std::string Record(unsigned address, const std::uint8_t* data, std::size_t count) {
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF);
    std::string line(":", 1);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%02X%04X00", static_cast<unsigned>(count), address);
    line += digits;
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(digits, sizeof digits, "%02X", data[i]);
        line += digits;
        sum += data[i];
    }
    std::snprintf(digits, sizeof digits, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + digits;
}

const std::string& FullImageText() {
    // Built once, on first use, and shared by every benchmark, so all three read the same text.
    static const std::string text = [] {
        // A fixed seed makes the data, and so the text and its length, the same on every run.
        std::mt19937 random(1);
        std::string out = ":020000040000FA\n";
        std::uint8_t bytes[16];
        for (unsigned address = 0; address < fwu::kImageSize; address += 16) {
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            out += Record(address, bytes, 16);
        }
        return out + ":00000001FF\n";
    }();
    return text;
}

// Reads a string in place, without the copy an istringstream makes.
class MemoryBuffer : public std::streambuf {
public:
    explicit MemoryBuffer(const std::string& text) {
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

void SetPerByte(benchmark::State& state, std::size_t bytes) {
    // Bytes processed gives the throughput column that appears beside the per-byte time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // Seconds per byte of text (CPU time); printed with an SI prefix, e.g. "1.02ns".
    state.counters["per_byte"] = benchmark::Counter(
        static_cast<double>(bytes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ByteSumFloor(benchmark::State& state) {
    const std::string& text = FullImageText();
    for (auto _ : state) {
        unsigned sum = std::accumulate(text.begin(), text.end(), 0u,
                                       [](unsigned s, char c) {
                                           return s + static_cast<unsigned char>(c);
                                       });
        benchmark::DoNotOptimize(sum);
    }
    SetPerByte(state, text.size());
}
BENCHMARK(BM_ByteSumFloor);

void BM_ReadHexFromMemory(benchmark::State& state) {
    const std::string& text = FullImageText();
    fwu::Image image;
    for (auto _ : state) {
        // A new buffer is made on each pass because reading uses up the get area. A reused buffer
        // would be at end of stream from the second pass on.
        MemoryBuffer buffer(text);
        std::istream in(&buffer);
        fwu::FileReport report = fwu::ReadHex(in, "bench.hex", image);
        // A failed read marks the run as failed, with the reader's message, instead of timing an
        // error path.
        if (!report.ok()) state.SkipWithError(report.message.c_str());
        benchmark::DoNotOptimize(image.data());
    }
    SetPerByte(state, text.size());
}
BENCHMARK(BM_ReadHexFromMemory);

void BM_ReadHexFile(benchmark::State& state) {
    const std::string& text = FullImageText();
    const auto path = std::filesystem::temp_directory_path() / "fwu-hex-bench.hex";
    // The file is written once, before timing, so each pass measures opening and reading it, not
    // writing it.
    std::ofstream(path, std::ios::binary) << text;
    fwu::Image image;
    for (auto _ : state) {
        fwu::FileReport report = fwu::ReadHexFile(path, image);
        if (!report.ok()) state.SkipWithError(report.message.c_str());
        benchmark::DoNotOptimize(image.data());
    }
    SetPerByte(state, text.size());
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadHexFile);

}  // namespace

BENCHMARK_MAIN();
