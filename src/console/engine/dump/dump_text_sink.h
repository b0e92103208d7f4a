#pragma once
// Dump text on its way into a text file: collected in memory with its lines
// already ending in CR LF, and handed to the file as it is in large pieces. A full piece is written
// on a thread of its own while the next one is being formatted, so formatting and the file system's
// work overlap; the caller's thread does all the formatting, and at most one piece is being written
// at any time, in order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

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

    // Adds text, each LF as CR LF.
    void Append(std::string_view text);
    // Adds the dump lines of count bytes at data, labelled from firstLabel.
    void AppendHexDump(const std::uint8_t* data, std::size_t count, std::uint64_t firstLabel);
    // Writes what is collected and waits until all is written; false when any write failed.
    bool Finish();

  private:
    // Hands the collected text to the writer once it has grown large.
    void HandOffWhenFull();
    // Makes room for the lines of count more bytes, at most a piece's: a short dump takes no
    // more memory than its text, and a long one never moves its text while it grows.
    void ReserveFor(std::size_t count);
    // Waits for the piece being written, if any.
    void WaitForWriter();

    platform::TextFileWriter& file_;
    std::string text_;     // being collected
    std::string writing_;  // being written by writer_
    std::thread writer_;
    bool writerOk_ = true;
    bool ok_ = true;
};

}  // namespace console
