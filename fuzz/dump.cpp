// The dump lines and memory dumps on any bytes, labels and sizes: one line per 32 bytes, each
// with its line end, and a memory dump of any range into the dump list without a read past
// the view. The data display's two dump lists with any settings, source name and rows: the
// memory dump list is written exactly when the settings fit the memory, and then holds the
// requested bytes between its rulers; a refused dump keeps the old list; the row list holds
// the rows as written, each LF as CR LF.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/engine/data_display/dump_lists.h"
#include "console/engine/data_display/dump_settings.h"
#include "console/engine/dump/dump_engine.h"
#include "console/engine/dump/hex_dump_lines.h"
#include "fuzz_support.h"
#include "platform/numbers.h"
#include "scratch_folder.h"

namespace {

std::string WithCrLf(std::string_view text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') converted += '\r';
        converted += c;
    }
    return converted;
}

// The site folder whose log folder holds the dump lists, made once.
const std::string& SiteFolder() {
    static const std::string folder = [] {
        const std::string site = fuzz::TempFolder() + "/site";
        std::filesystem::create_directories(site + "/log");
        return site;
    }();
    return folder;
}

// The lines of a memory dump of the settings' range, made from the memory's bytes.
std::string ExpectedMemoryDump(std::span<const std::uint8_t> view,
                               const console::MemoryDumpSettings& settings) {
    const std::uint8_t* block = view.data() + settings.StartOffset;
    const std::uint32_t size = settings.DumpSize;
    const auto address = [](const std::uint8_t* at) {
        return platform::FormatAddress(reinterpret_cast<std::uintptr_t>(at));
    };
    std::string text;
    if (!settings.RecordMode) {
        text = platform::Format("        %s (0x%08X)\r\n", address(block).c_str(), size);
        console::AppendHexDumpLines(text, block, size, 0, "\r\n");
        return text;
    }
    std::uint32_t record = 0;
    for (std::uint64_t offset = 0; offset < size; offset += settings.RecordSize, ++record) {
        const auto length =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(size - offset, settings.RecordSize));
        text += platform::Format("[%05u] %s (0x%08X)\r\n", record, address(block + offset).c_str(),
                                 length);
        console::AppendHexDumpLines(text, block + offset, length, 0, "\r\n");
    }
    return text;
}

void CheckMemoryDumpList(std::span<const std::uint8_t> view, console::MemoryDumpSettings settings,
                         const std::string& sourceName, const platform::LocalDateTime& now) {
    const std::string list = SiteFolder() + "/log/" + console::kBinaryDumpListName;
    fuzz::WriteFile(list, "old\r\n");
    settings.MemorySize = static_cast<std::uint32_t>(view.size());
    console::MemoryDumpSettings checked = settings;
    const bool fits =
        console::CheckMemoryDump(console::FormatMemoryDumpFields(settings), checked).empty();
    const bool written =
        console::WriteMemoryDumpList(SiteFolder(), sourceName, view, settings, now);
    fuzz::Require(written == fits, "a memory dump is written exactly when its settings fit");
    const std::string contents = fuzz::ReadWholeFile(list);
    if (!written) {
        fuzz::Require(contents == "old\r\n", "a refused memory dump keeps the old list");
        return;
    }
    const std::string ruler = WithCrLf(console::kMemoryDumpRuler);
    const std::string body = ruler + ExpectedMemoryDump(view, settings) + ruler;
    fuzz::Require(contents.size() > body.size() &&
                      contents.compare(contents.size() - body.size(), body.size(), body) == 0,
                  "the list holds the requested bytes between its rulers");
    const std::string_view title(contents.data(), contents.size() - body.size());
    fuzz::Require(title.starts_with("***** ") && title.ends_with(" \r\n\r\n"),
                  "the title line and a blank line come first");
}

void CheckRowList(std::string rows) {
    std::replace(rows.begin(), rows.end(), '\0', ' ');  // a row is text
    const std::string list = SiteFolder() + "/log/" + console::kDumpListCsvName;
    fuzz::WriteFile(list, "old\r\n");
    fuzz::Require(console::OpenRowDumpList(SiteFolder()), "the row list opens");
    fuzz::Require(console::WriteDumpText("%s", rows.c_str()), "a row is written");
    fuzz::Require(console::CloseDumpOutput(), "the row list is put in place");
    fuzz::Require(fuzz::ReadWholeFile(list) == WithCrLf(rows), "the row list holds the rows");
}

}  // namespace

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
    const std::string sourceName = input.Text(40);
    const std::string rows = input.Text(96);
    platform::LocalDateTime now;
    now.year = 2000 + input.Byte() % 100;
    now.month = 1 + input.Byte() % 12;
    now.day = 1 + input.Byte() % 31;
    now.hour = input.Byte() % 24;
    now.minute = input.Byte() % 60;
    now.second = input.Byte() % 60;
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

    console::SetBinaryDumpListPath(fuzz::TempFolder());
    fuzz::Require(console::OpenDumpListFile(), "the dump list opens");
    console::DumpMemory(byRecords, std::span(view.data(), view.size()), start, recordSize,
                        dumpSize);
    console::HexDumpBlock(view.data(), static_cast<std::int64_t>(view.size()), label);
    console::CloseDumpOutput();

    console::MemoryDumpSettings settings;
    settings.RecordMode = byRecords;
    settings.StartOffset = start;
    settings.RecordSize = recordSize;
    settings.DumpSize = dumpSize;
    CheckMemoryDumpList(std::span(view.data(), view.size()), settings, sourceName, now);
    CheckRowList(rows);
    return 0;
}
