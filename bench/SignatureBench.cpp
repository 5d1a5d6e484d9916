// Time to check a minisign signature of a 16 KB file, in both of minisign's forms (the
// file's BLAKE2b-512 hash signed, and the legacy whole-file form). The key and signatures are
// made by the minisign program at start. Run by scripts/bench-signing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "Minisign.h"
#include "SignatureVerifier.h"

namespace {

struct Signed {
    std::string file;
    fwu::MinisignPublicKey key;
    fwu::MinisignSignature hashed;
    fwu::MinisignSignature legacy;
};

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Signed& Fixture() {
    static const Signed fixture = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("fwu-sign-bench-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directory(dir);
        Signed made;
        std::mt19937 random(1);
        made.file.resize(16384);
        // The file's bytes come from a fixed seed, but each run makes a new key pair.
        for (char& c : made.file) c = static_cast<char>(random());
        std::ofstream(dir / "fw.bin", std::ios::binary) << made.file;
        const std::string d = dir.string();
        // The steps are joined by && so the first failing step stops the chain and makes the exit
        // status nonzero. They make a key pair without a password, sign the file in the default
        // form into fw.bin.minisig, then sign it again with -l into fw.legacy.
        const std::string commands = "minisign -G -W -p " + d + "/k.pub -s " + d + "/k.key && " +
                                     "minisign -S -s " + d + "/k.key -m " + d + "/fw.bin && " +
                                     "minisign -S -l -s " + d + "/k.key -m " + d + "/fw.bin -x " + d + "/fw.legacy";
        // Input comes from /dev/null so minisign cannot wait for a reply, and its output is
        // hidden. These redirections need a POSIX shell.
        if (std::system(("(" + commands + ") </dev/null >/dev/null").c_str()) != 0) {
            std::fprintf(stderr, "minisign is needed to make the benchmark's signatures\n");
            std::exit(1);
        }
        // std::get throws if a parse gives anything but a key or a signature, which ends the
        // program before any timing.
        made.key = std::get<fwu::MinisignPublicKey>(fwu::ParsePublicKey(Slurp(dir / "k.pub")));
        made.hashed = std::get<fwu::MinisignSignature>(fwu::ParseSignature(Slurp(dir / "fw.bin.minisig")));
        made.legacy = std::get<fwu::MinisignSignature>(fwu::ParseSignature(Slurp(dir / "fw.legacy")));
        std::filesystem::remove_all(dir);
        return made;
    }();
    return fixture;
}

// form picks which of the fixture's two signatures is checked. One check before the loop turns a
// rejection into a failed run instead of timing it.
void Verify(benchmark::State& state, const fwu::MinisignSignature Signed::*form) {
    const Signed& fixture = Fixture();
    const std::span<const std::uint8_t> data(
        reinterpret_cast<const std::uint8_t*>(fixture.file.data()), fixture.file.size());
    if (fwu::VerifySignature(fixture.key, fixture.*form, data) != fwu::Verification::kGood) {
        state.SkipWithError("the signature does not verify");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(fwu::VerifySignature(fixture.key, fixture.*form, data));
    }
}

void BM_VerifyHashed16K(benchmark::State& state) { Verify(state, &Signed::hashed); }
void BM_VerifyLegacy16K(benchmark::State& state) { Verify(state, &Signed::legacy); }


BENCHMARK(BM_VerifyHashed16K)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VerifyLegacy16K)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
