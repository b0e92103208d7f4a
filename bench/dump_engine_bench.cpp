// The dump engine's dump within a file, on a 64 MiB file of random bytes, against xxd and
// hexdump -C -v on the same file in the same run. Each program writes its text into a file of
// the same folder; the best of several interleaved runs counts.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/engine/dump/dump_engine.h"

namespace {

constexpr std::uint64_t kFileSize = std::uint64_t{64} << 20;
constexpr int kRuns = 3;
constexpr double kGoalAgainstXxd = 5.0;

// Writes size pseudo-random bytes (the same every time) into path.
bool WriteRandomFile(const std::string& path, std::uint64_t size) {
    std::vector<std::uint64_t> words(size / sizeof(std::uint64_t));
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint64_t& word : words) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        word = state;
    }
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(words.data()),
              static_cast<std::streamsize>(words.size() * sizeof(std::uint64_t)));
    return static_cast<bool>(out);
}

std::uint64_t SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

void Remove(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

int main() {
    bench::PrintTitle("dump engine: dump within a 64 MiB file");
    bench::ScratchFolder folder;
    const std::string input = folder / "input.bin";
    if (!folder.Made() || !WriteRandomFile(input, kFileSize)) {
        std::fprintf(stderr, "cannot write the input file\n");
        return 1;
    }
    const bool haveXxd = bench::HaveProgram("xxd");
    const bool haveHexdump = bench::HaveProgram("hexdump");

    console::FileDumpParameters parameters;
    parameters.DumpMode = 0;
    parameters.InputPath = input;
    parameters.OutputPath = folder / "input.bin_bin.txt";
    parameters.FileDumpSize = kFileSize;
    const std::string xxdOutput = folder / "xxd.txt";
    const std::string hexdumpOutput = folder / "hexdump.txt";

    bench::Figure engine, xxd, hexdump;
    bool failed = false;
    for (int run = 0; run < kRuns; ++run) {
        Remove(parameters.OutputPath);
        engine.Add(bench::Measure(
            [&] { failed |= console::DumpFile(parameters) != console::DumpFileResult::Done; }));
        if (haveXxd) {
            Remove(xxdOutput);
            xxd.Add(bench::Measure([&] {
                failed |= !bench::RunProgram({"xxd", input}, xxdOutput);
            }));
        }
        if (haveHexdump) {
            Remove(hexdumpOutput);
            hexdump.Add(bench::Measure([&] {
                failed |= !bench::RunProgram({"hexdump", "-C", "-v", input}, hexdumpOutput);
            }));
        }
    }

    bench::PrintFigure(
        "dump engine (" + std::to_string(SizeOf(parameters.OutputPath) >> 20) + " MiB of text)",
        engine);
    if (haveXxd) {
        bench::PrintFigure("xxd (" + std::to_string(SizeOf(xxdOutput) >> 20) + " MiB)", xxd);
        bench::PrintComparison("dump engine", engine, "xxd", xxd, kGoalAgainstXxd);
    } else {
        std::printf("  xxd is not installed: no comparison\n");
    }
    if (haveHexdump) {
        bench::PrintFigure(
            "hexdump -C -v (" + std::to_string(SizeOf(hexdumpOutput) >> 20) + " MiB)", hexdump);
        bench::PrintComparison("dump engine", engine, "hexdump -C -v", hexdump);
    } else {
        std::printf("  hexdump is not installed: no comparison\n");
    }
    if (failed) {
        std::fprintf(stderr, "a dump failed\n");
        return 1;
    }
    return 0;
}
