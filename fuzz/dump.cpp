// The dump lines and memory dumps on any bytes, labels and sizes: one line per 32 bytes, each
// with its line end, and a memory dump of any range into the dump list without a read past
// the view.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/dump/hex_dump_lines.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);
    const std::uint64_t label = input.Byte() % 2 == 0 ? input.Uint32() : input.Uint64();
    const bool crlf = input.Flag();
    const bool byRecords = input.Flag();
    const std::uint32_t start = input.Byte() % 2 == 0 ? input.Byte() : input.Uint32();
    const std::uint32_t recordSize = input.Byte() % 2 == 0 ? input.Byte() : input.Uint32();
    const std::uint32_t dumpSize = input.Byte() % 2 == 0 ? input.Uint32() % 512 : input.Uint32();
    const int lastIndex = static_cast<std::int8_t>(input.Byte());
    const std::string_view rest = input.Rest();
    // An exact-size copy, so a read past the view is caught.
    const std::vector<std::uint8_t> view(rest.begin(), rest.end());

    std::string text;
    console::AppendHexDumpLines(text, view.data(), view.size(), label, crlf ? "\r\n" : "\n");
    const std::size_t lines =
        (view.size() + console::kHexDumpLineBytes - 1) / console::kHexDumpLineBytes;
    fuzz::Require(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) == lines &&
                      (lines == 0 || text.back() == '\n'),
                  "one line per 32 bytes, each ended");
    if (!view.empty()) {
        const int last = std::min(lastIndex, static_cast<int>(view.size()) - 1);
        const std::string column = console::MakePrintableColumn(view.data(), last);
        fuzz::Require(column.size() == static_cast<std::size_t>(std::max(last + 1, 0)),
                      "one character per byte");
    }

    static bool listSet = false;
    if (!listSet) {
        console::SetBinaryDumpListPath(fuzz::TempFolder());
        listSet = true;
    }
    fuzz::Require(console::OpenDumpListFile(), "the dump list opens");
    console::DumpMemory(byRecords, std::span(view.data(), view.size()), start, recordSize,
                        dumpSize);
    console::HexDumpBlock(view.data(), static_cast<std::int64_t>(view.size()), label);
    console::CloseDumpOutput();
    return 0;
}
