#pragma once
// Dump text on its way into a text file: formatted straight into large pieces of memory with its
// lines already ending in CR LF, and handed to the file as it is. The first full piece starts a
// writer thread that lives until Finish: it writes the full pieces in order while the caller
// formats the next ones, so formatting and the file system's work overlap. A few pieces are used
// in turn, so a long dump neither allocates nor touches fresh memory after its start.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {
class TextFileWriter;
}

namespace console {

class DumpTextSink {
  public:
    // file is not touched by anyone else until Finish returns (or the sink ends).
    explicit DumpTextSink(platform::TextFileWriter& file);
    // Writes what is still collected.
    ~DumpTextSink();
    DumpTextSink(const DumpTextSink&) = delete;
    DumpTextSink& operator=(const DumpTextSink&) = delete;

    // Adds text, each LF as CR LF; nothing once a write has failed.
    void Append(std::string_view text);
    // Adds the dump lines of count bytes at data, labelled from firstLabel; nothing once a write
    // has failed.
    void AppendHexDump(const std::uint8_t* data, std::size_t count, std::uint64_t firstLabel);
    // Writes what is collected and waits until all is written; false when any write failed.
    bool Finish();
    // True once a write has failed: what is added after that is dropped, and a caller stops
    // reading and formatting its input.
    bool Failed() const { return !ok_; }

    // A piece of text; the writer takes full ones and gives them back empty.
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    class PieceWriter;

  private:
    // Where bytes more bytes may be put: the end of the current piece, which is first handed
    // to the writer when it has less room left.
    char* Room(std::size_t bytes);
    // Notes that count bytes were put at the end of the current piece.
    void Used(std::size_t count) { piece_.used += count; }

    platform::TextFileWriter& file_;
    Piece piece_;                          // being filled
    std::unique_ptr<PieceWriter> writer_;  // made when the first piece is full
    bool ok_ = true;
};

}  // namespace console
