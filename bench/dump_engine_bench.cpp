// The dump engine on 64 MiB of random bytes against xxd on the same bytes, in the same run: the
// file dump of a file, and the memory dump of the same bytes in memory into the dump list. Each
// program writes its text into a new file of the same folder (the output of the run before is
// removed first, unmeasured: dropping an old file of 300 MB costs as much as writing one); the
// runs interleave and the best counts. The goal is judged by processor time (the work itself,
// which spare cores do not hide), and is the same on a quiet and a busy machine.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "bench_support.h"
#include "console/engine/dump/dump_engine.h"

namespace {

constexpr std::uint64_t kSize = std::uint64_t{64} << 20;
constexpr int kRuns = 5;
constexpr double kGoalAgainstXxd = 5.0;

// size pseudo-random bytes, the same every time.
std::vector<std::uint8_t> RandomBytes(std::uint64_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    for (std::uint64_t at = 0; at + sizeof state <= size; at += sizeof state) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        std::memcpy(bytes.data() + at, &state, sizeof state);
    }
    return bytes;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

void Remove(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::uint64_t SizeOf(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

std::string WithMebibytes(const std::string& what, const std::string& path) {
    return what + " (" + std::to_string(SizeOf(path) >> 20) + " MiB)";
}

}  // namespace

int main() {
    bench::PrintTitle("dump engine: 64 MiB of random bytes, as a file and in memory");
    bench::ScratchFolder folder;
    const std::vector<std::uint8_t> bytes = RandomBytes(kSize);
    const std::string input = folder / "input.bin";
    if (!folder.Made() || !WriteFile(input, bytes)) {
        std::fprintf(stderr, "cannot write the input file\n");
        return 1;
    }
    const bool haveXxd = bench::HaveProgram("xxd");

    console::FileDumpParameters parameters;
    parameters.DumpMode = 0;
    parameters.InputPath = input;
    parameters.OutputPath = folder / "input.bin_bin.txt";
    parameters.FileDumpSize = kSize;
    console::SetBinaryDumpListPath(folder.Path());
    const std::string listPath = console::GetDumpListPath();
    const std::string xxdOutput = folder / "xxd.txt";

    bench::Figure fileDump, memoryDump, xxd;
    bool failed = false;
    for (int run = 0; run < kRuns; ++run) {
        Remove(parameters.OutputPath);
        fileDump.Add(bench::Measure(
            [&] { failed |= console::DumpFile(parameters) != console::DumpFileResult::Done; }));
        Remove(listPath);
        memoryDump.Add(bench::Measure([&] {
            failed |= !console::OpenDumpListFile();
            failed |= !console::DumpMemory(false, std::span(bytes), 0, 0,
                                           static_cast<std::uint32_t>(kSize));
            console::CloseDumpOutput();
        }));
        if (haveXxd) {
            Remove(xxdOutput);
            xxd.Add(bench::Measure([&] {
                failed |= !bench::RunProgram({"xxd", input}, xxdOutput);
            }));
        }
    }

    bench::PrintFigure(WithMebibytes("file dump", parameters.OutputPath), fileDump);
    bench::PrintFigure(WithMebibytes("memory dump", listPath), memoryDump);
    if (haveXxd) {
        bench::PrintFigure(WithMebibytes("xxd", xxdOutput), xxd);
    }
    if (haveXxd) {
        bench::PrintComparison("file dump", fileDump, "xxd", xxd, kGoalAgainstXxd,
                               bench::JudgedBy::Processor);
        bench::PrintComparison("memory dump", memoryDump, "xxd", xxd, kGoalAgainstXxd,
                               bench::JudgedBy::Processor);
    } else {
        std::printf("  xxd is not installed: no comparison [goal: NOT met]\n");
    }
    if (failed) {
        std::fprintf(stderr, "a dump failed\n");
        return 1;
    }
    return 0;
}
