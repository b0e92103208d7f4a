#include "console/engine/dump/dump_text_sink.h"

#include <system_error>

#include "console/engine/dump/hex_dump_lines.h"
#include "platform/text_file.h"

namespace console {
namespace {

// Text collected before it is handed to the writer.
constexpr std::size_t kPieceSize = std::size_t{4} << 20;
// Bytes formatted at a time (whole lines), so a piece never grows far past its size.
constexpr std::size_t kFormatBytes = 64 * kHexDumpLineBytes;
// Room a piece may take: its size and the text of one more round of formatting.
constexpr std::size_t kPieceRoom = kPieceSize + kFormatBytes * 8;
// Text one full dump line takes at most with labels of up to sixteen digits each (CR LF ended).
constexpr std::size_t kLineTextBytes = kHexDumpCharacterColumn + 20 + kHexDumpLineBytes + 2;

}  // namespace

DumpTextSink::DumpTextSink(platform::TextFileWriter& file) : file_(file) {}

DumpTextSink::~DumpTextSink() { Finish(); }

void DumpTextSink::Append(std::string_view text) {
    for (const char c : text) {
        if (c == '\n') text_ += '\r';
        text_ += c;
    }
    HandOffWhenFull();
}

void DumpTextSink::AppendHexDump(const std::uint8_t* data, std::size_t count,
                                 std::uint64_t firstLabel) {
    ReserveFor(count);
    for (std::size_t done = 0; done < count; done += kFormatBytes) {
        const std::size_t bytes = count - done < kFormatBytes ? count - done : kFormatBytes;
        AppendHexDumpLines(text_, data + done, bytes, firstLabel + done, "\r\n");
        HandOffWhenFull();
    }
}

bool DumpTextSink::Finish() {
    WaitForWriter();
    if (!text_.empty()) {
        if (!file_.WriteVerbatim(text_)) ok_ = false;
        text_.clear();
    }
    return ok_;
}

void DumpTextSink::HandOffWhenFull() {
    if (text_.size() < kPieceSize) return;
    WaitForWriter();
    writing_.swap(text_);
    text_.clear();
    text_.reserve(kPieceRoom);  // a dump that filled a piece is a long one
    try {
        writer_ = std::thread([this] { writerOk_ = file_.WriteVerbatim(writing_); });
    } catch (const std::system_error&) {
        if (!file_.WriteVerbatim(writing_)) ok_ = false;  // no thread to be had: write it here
    }
}

void DumpTextSink::ReserveFor(std::size_t count) {
    const std::size_t lines = count / kHexDumpLineBytes + 1;
    const std::size_t wanted =
        lines < kPieceRoom / kLineTextBytes ? text_.size() + lines * kLineTextBytes : kPieceRoom;
    if (text_.capacity() < wanted) text_.reserve(wanted > kPieceRoom ? kPieceRoom : wanted);
}

void DumpTextSink::WaitForWriter() {
    if (!writer_.joinable()) return;
    writer_.join();
    if (!writerOk_) ok_ = false;
}

}  // namespace console
