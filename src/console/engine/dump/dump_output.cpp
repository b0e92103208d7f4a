// The dump list and the one open dump output, and the writes that go to them.

#include <cstdarg>
#include <cstdio>
#include <utility>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/dump/dump_text_sink.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "service/user_interface.h"

namespace console {
namespace {

// Process-wide state; only the UI thread dumps.
struct DumpOutputState {
    platform::TextFileWriter DumpOutput;
    std::string DumpListPath;
};

DumpOutputState& State() {
    static DumpOutputState state;
    return state;
}

// Runs write on the open dump output and flushes it; while none is open, on the dump list opened
// in append mode for this write only, so that a stray line never empties the list nor keeps it
// open for a later dump to land in. False when nothing could be written.
template <typename Write>
bool WithCurrentOutput(Write&& write) {
    DumpOutputState& state = State();
    if (state.DumpOutput.IsOpen()) {
        const bool written = std::forward<Write>(write)(state.DumpOutput);
        return state.DumpOutput.Flush() && written;
    }
    platform::TextFileWriter list;
    if (!list.Open(state.DumpListPath, platform::TextFileWriter::Mode::Append)) return false;
    const bool written = std::forward<Write>(write)(list);
    return list.Close() && written;
}

std::uint64_t Smaller(std::uint64_t a, std::uint64_t b) { return a < b ? a : b; }

std::string AddressText(const std::uint8_t* address) {
    return platform::FormatAddress(reinterpret_cast<std::uintptr_t>(address));
}

// The lines of a memory dump into sink; the block holds the bytes that may be dumped.
void WriteMemoryDump(DumpTextSink& sink, bool byRecords, const std::uint8_t* block,
                     std::uint32_t size, std::uint32_t recordSize) {
    if (!byRecords) {
        sink.Append(platform::Format("        %s (0x%08X)\n", AddressText(block).c_str(), size));
        sink.AppendHexDump(block, size, 0);
        return;
    }
    std::uint32_t record = 0;
    for (std::uint64_t offset = 0; offset < size; offset += recordSize, ++record) {
        const auto length = static_cast<std::uint32_t>(Smaller(size - offset, recordSize));
        sink.Append(platform::Format("[%05u] %s (0x%08X)\n", record,
                                     AddressText(block + offset).c_str(), length));
        sink.AppendHexDump(block + offset, length, 0);
    }
}

}  // namespace

void SetBinaryDumpListPath(const std::string& folder) {
    State().DumpListPath = folder + "/" + kBinaryDumpListName;
}

void SetDumpListCsvPath(const std::string& folder) {
    State().DumpListPath = folder + "/" + kDumpListCsvName;
}

std::string GetDumpListPath() { return State().DumpListPath; }

bool OpenDumpListFile() {
    DumpOutputState& state = State();
    state.DumpOutput.Close();
    return state.DumpOutput.Open(state.DumpListPath, platform::TextFileWriter::Mode::Truncate);
}

bool CloseDumpOutput() { return State().DumpOutput.Close(); }

bool IsDumpOutputOpen() { return State().DumpOutput.IsOpen(); }

bool WriteDumpText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const std::string text = platform::FormatV(format, arguments);
    va_end(arguments);
    return WithCurrentOutput([&](platform::TextFileWriter& file) { return file.Write(text); });
}

void HexDumpBlock(const std::uint8_t* data, std::int64_t count, std::uint64_t firstLabel) {
    if (count <= 0 || data == nullptr) return;
    WithCurrentOutput([&](platform::TextFileWriter& file) {
        DumpTextSink sink(file);
        sink.AppendHexDump(data, static_cast<std::size_t>(count), firstLabel);
        return sink.Finish();
    });
}

bool DumpMemory(bool byRecords, std::span<const std::uint8_t> view, std::uint32_t start,
                std::uint32_t recordSize, std::uint32_t dumpSize) {
    if (byRecords && recordSize == 0) {
        service::Ui().ShowMessage("レコードサイズは1以上の値を指定してください。",
                                  service::MessageIcon::Exclamation);
        return false;
    }
    const std::uint64_t readable = start < view.size() ? view.size() - start : 0;
    const auto size = static_cast<std::uint32_t>(Smaller(dumpSize, readable));
    const std::uint8_t* block = view.data() + (start < view.size() ? start : view.size());
    return WithCurrentOutput([&](platform::TextFileWriter& file) {
        DumpTextSink sink(file);
        WriteMemoryDump(sink, byRecords, block, size, recordSize);
        return sink.Finish();
    });
}

void ResetDumpEngine() {
    DumpOutputState& state = State();
    state.DumpOutput.Close();
    state.DumpListPath.clear();
}

}  // namespace console
