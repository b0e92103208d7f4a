// The file dump with any mode, positions, sizes and records over a file of any bytes: parameters
// that cannot be dumped are refused and write nothing; otherwise every line ends in CR LF and the
// dump holds exactly the requested bytes of the file, none outside it: from the start position to
// the end of the range or of the file (mode 0), or each whole record the range covers from the
// start record on, in order, labelled from 0 (mode 1), or the requested part of each (mode 2).

#include <cinttypes>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/dump/hex_dump_lines.h"
#include "fuzz_support.h"

namespace {

using console::FileDumpParameters;

// A small number most of the time, any number sometimes.
std::uint32_t Small32(fuzz::InputReader& input, std::uint32_t bound) {
    const bool any = input.Byte() % 4 == 0;
    const std::uint32_t raw = input.Uint32();
    return any ? raw : raw % bound;
}

std::uint64_t Small64(fuzz::InputReader& input, std::uint64_t bound) {
    const bool any = input.Byte() % 4 == 0;
    const std::uint64_t raw = input.Uint64();
    return any ? raw : raw % bound;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool Refused(const FileDumpParameters& p) {
    if (p.DumpMode != 1 && p.DumpMode != 2) return false;
    if (p.RecordSize == 0 || p.RecordSize > console::kDumpReadBufferSize) return true;
    return p.DumpMode == 2 &&
           std::uint64_t{p.RecordDumpStart} + p.RecordDumpSize > std::uint64_t{p.RecordSize};
}

// The dump lines of count bytes at position of the file, labelled from label.
std::string Lines(std::string_view file, std::uint64_t position, std::uint64_t count,
                  std::uint64_t label) {
    std::string text;
    console::AppendHexDumpLines(text, reinterpret_cast<const std::uint8_t*>(file.data()) + position,
                                count, label, "\r\n");
    return text;
}

// What the dump holds after its header lines, made from the file's bytes.
std::string ExpectedBody(const FileDumpParameters& p, std::string_view file) {
    const std::uint64_t size = file.size();
    if (p.DumpMode == 0) {
        if (p.StartPosition >= size) return {};
        const std::uint64_t left = size - p.StartPosition;
        return Lines(file, p.StartPosition, p.FileDumpSize < left ? p.FileDumpSize : left,
                     p.StartPosition);
    }
    if ((p.DumpMode != 1 && p.DumpMode != 2) || p.StartRecord == 0) return {};
    const std::uint64_t recordSize = p.RecordSize;
    const std::uint64_t whole = p.StartPosition < size ? (size - p.StartPosition) / recordSize : 0;
    const std::uint64_t covered = p.FileDumpSize / recordSize;
    const std::uint64_t first = p.StartRecord - 1;
    if (first >= whole) return {};
    const std::uint64_t last = covered < whole - first ? first + covered : whole;
    std::string text;
    for (std::uint64_t record = first; record < last; ++record) {
        const std::uint64_t position = p.StartPosition + record * recordSize;
        char line[256];
        std::snprintf(line, sizeof line,
                      "[%" PRIu64 " / %" PRIu64 "] FilePos = 0x%016" PRIX64 " (%" PRIu64
                      ") RecSize = %u  ",
                      record + 1, last, position, position, p.RecordSize);
        text += line;
        if (p.DumpMode == 2) {
            std::snprintf(line, sizeof line, "RecPos = %u  RecDmpSize = %u ", p.RecordDumpStart,
                          p.RecordDumpSize);
            text += line;
        }
        text += "\r\n";
        text += p.DumpMode == 1 ? Lines(file, position, recordSize, 0)
                                : Lines(file, position + p.RecordDumpStart, p.RecordDumpSize, 0);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);
    FileDumpParameters p;
    p.DumpMode = static_cast<int>(input.Byte() % 5);
    p.StartPosition = Small64(input, 512);
    p.FileDumpSize = Small64(input, 4096);
    p.StartRecord = Small32(input, 64);
    p.RecordSize = Small32(input, 128);
    p.RecordDumpStart = Small32(input, 128);
    p.RecordDumpSize = Small32(input, 128);
    const std::string_view file = input.Rest();
    p.InputPath = fuzz::WriteTempFile("dumped.bin", file);
    p.OutputPath = fuzz::TempFolder() + "/dumped_bin.txt";
    std::remove(p.OutputPath.c_str());

    const console::DumpFileResult result = console::DumpFile(p);
    if (Refused(p)) {
        fuzz::Require(result == console::DumpFileResult::Refused, "unfit parameters are refused");
        fuzz::Require(!std::filesystem::exists(p.OutputPath), "a refused dump writes nothing");
        return 0;
    }
    fuzz::Require(result == console::DumpFileResult::Done, "a fit dump is written");
    const std::string output = ReadWhole(p.OutputPath);
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\n') fuzz::Require(i > 0 && output[i - 1] == '\r', "lines end in CR LF");
    }
    fuzz::Require(output.empty() || output.ends_with("\r\n"), "the last line is ended");

    // The body follows the third header line ("FilePos = ...") and the blank line after it.
    const std::size_t third = output.find("\r\nFilePos = ");
    fuzz::Require(third != std::string::npos, "the header lines are written");
    const std::size_t body = output.find("\r\n\r\n", third + 2);
    fuzz::Require(body != std::string::npos, "a blank line ends the header");
    fuzz::Require(output.compare(body + 4, std::string::npos, ExpectedBody(p, file)) == 0,
                  "the dump holds exactly the requested bytes of the file");
    return 0;
}
