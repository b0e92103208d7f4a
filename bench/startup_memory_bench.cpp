// Start-up with many memories: the peak resident memory of a process that reads a definition file
// and opens every memory in it as the console's start does (the memory table's CreateAll), with
// 3 memories and with 256 memories of 1 MiB each, the 3-memory start being the reference. Each
// start runs in a fresh process (this program started again) that reads its own peak from
// /proc/self/status (VmHWM) and then lets its memories go.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"

namespace {

constexpr std::uint32_t kMemorySize = 1 << 20;
constexpr int kFewMemories = 3;
constexpr int kManyMemories = 256;
constexpr int kRuns = 3;
constexpr double kGoalFactor = 1.2;
constexpr double kGoalSlackMiB = 8.0;
constexpr const char* kChildFlag = "--start";

// The peak resident memory of this process in KiB (VmHWM), 0 when it cannot be read.
long PeakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}

// The start in the fresh process: prints the peak, or nothing when a memory could not be opened.
int RunStart(const std::string& definitionPath) {
    CSharedMem_Table table;
    if (table.LoadSharedMemDefinitions(definitionPath) != 1 || table.CreateAll() != 1) {
        std::fprintf(stderr, "the memories of %s cannot be opened\n", definitionPath.c_str());
        table.CloseAll();
        return 1;
    }
    std::printf("%ld\n", PeakResidentKiB());
    table.CloseAll();
    return 0;
}

// Names of the memories of this run; their mutex files are removed at the end.
std::string MemoryName(int count, int index) {
    return "ZORVEK_BENCH_" + std::to_string(::getpid()) + "_" + std::to_string(count) + "_" +
           std::to_string(index);
}

bool WriteDefinitions(const std::string& path, int count) {
    service::SharedMemDefinitionHeader header;
    service::SharedMemDefinitionRecords records;
    for (int i = 0; i < count; ++i) {
        service::SharedMemDefinitionRecord& record = records[static_cast<std::size_t>(i)];
        record.InUse = 1;
        record.MappingName = MemoryName(count, i);
        record.MutexName = MemoryName(count, i) + "_MTX";
        record.Size = kMemorySize;
        record.DisplayName = record.MappingName.substr(record.MappingName.rfind('_') + 1);
        record.DefName = record.DisplayName;
    }
    const std::vector<std::byte> image = service::EncodeSharedMemDefinitions(header, records);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    return !image.empty() && static_cast<bool>(out);
}

void RemoveMutexFiles(int count) {
    for (int i = 0; i < count; ++i) {
        std::error_code ignored;
        std::filesystem::remove("/dev/shm/" + MemoryName(count, i) + "_MTX.mutex", ignored);
    }
}

// Peaks in MiB of kRuns starts with count memories; empty when a start failed.
std::vector<double> PeaksOfStarts(const bench::ScratchFolder& folder, int count) {
    const std::string definitions = folder / ("defs" + std::to_string(count) + ".dat");
    const std::string output = folder / "peak.txt";
    std::vector<double> peaks;
    if (WriteDefinitions(definitions, count)) {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        for (int run = 0; run < kRuns; ++run) {
            if (!bench::RunProgram({self, kChildFlag, definitions}, output)) break;
            std::ifstream in(output);
            long kib = 0;
            if (!(in >> kib) || kib <= 0) break;
            peaks.push_back(static_cast<double>(kib) / 1024.0);
        }
    }
    RemoveMutexFiles(count);
    if (peaks.size() != static_cast<std::size_t>(kRuns)) peaks.clear();
    return peaks;
}

double Smallest(const std::vector<double>& values) {
    double smallest = values.front();
    for (const double value : values) smallest = value < smallest ? value : smallest;
    return smallest;
}

void PrintPeaks(const char* what, const std::vector<double>& peaks) {
    std::printf("  %-34s peak RSS best %7.1f MiB  first %7.1f MiB   (%zu starts)\n", what,
                Smallest(peaks), peaks.front(), peaks.size());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], kChildFlag) == 0) return RunStart(argv[2]);

    bench::PrintTitle("start-up: the memories of the definition file opened (CreateAll)");
    bench::ScratchFolder folder;
    if (!folder.Made()) {
        std::fprintf(stderr, "cannot make a scratch folder\n");
        return 1;
    }
    const std::vector<double> few = PeaksOfStarts(folder, kFewMemories);
    const std::vector<double> many = PeaksOfStarts(folder, kManyMemories);
    if (few.empty() || many.empty()) {
        std::fprintf(stderr, "a start failed\n");
        return 1;
    }
    PrintPeaks("3 memories of 1 MiB", few);
    PrintPeaks("256 memories of 1 MiB", many);
    const double goal = kGoalFactor * Smallest(few) + kGoalSlackMiB;
    std::printf(
        "  256 memories %.1f MiB  vs  3 memories %.1f MiB  [goal: at most %.1f times the "
        "3-memory start + %.0f MiB = %.1f MiB: %s]\n",
        Smallest(many), Smallest(few), kGoalFactor, kGoalSlackMiB, goal,
        Smallest(many) <= goal ? "met" : "NOT met");
    return 0;
}
