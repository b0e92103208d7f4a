#include "console/engine/dump/dump_text_sink.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "console/engine/dump/hex_dump_lines.h"
#include "platform/text_file.h"

namespace console {
namespace {

// Size of the pieces the writer thread takes in turn: large enough that a write is cheap next to
// its formatting, small enough that the pieces stay in the processor's caches.
constexpr std::size_t kPieceSize = std::size_t{1} << 20;
// The first piece is smaller: most dumps (a memory of a few kilobytes) end inside it.
constexpr std::size_t kFirstPieceSize = std::size_t{64} << 10;
// Pieces in turn: one being filled, one being written, one ready.
constexpr int kPieces = 3;
// Bytes formatted at a time (whole lines), and text added at a time (a LF takes two bytes).
constexpr std::size_t kFormatBytes = 64 * kHexDumpLineBytes;
constexpr std::size_t kTextSegment = kFirstPieceSize / 2;
static_assert(HexDumpLinesRoom(kFormatBytes) <= kFirstPieceSize);

// A piece of capacity bytes; its memory is not cleared, as only what is put into it is written.
DumpTextSink::Piece NewPiece(std::size_t capacity) {
    return {std::unique_ptr<char[]>(new char[capacity]), capacity, 0};
}

}  // namespace

// Writes full pieces in the order given, on a thread of its own, and hands them back empty. When
// no thread can be had, the caller's thread writes each piece as it is given.
class DumpTextSink::PieceWriter {
  public:
    explicit PieceWriter(platform::TextFileWriter& file) : file_(file) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            // written by the caller, below
        }
    }
    ~PieceWriter() { Finish(Piece{}); }
    PieceWriter(const PieceWriter&) = delete;
    PieceWriter& operator=(const PieceWriter&) = delete;

    // Queues a full piece and returns an empty one: a new one while fewer than kPieces exist,
    // else the oldest one once it is written. ok is false once a write has failed.
    Piece Exchange(Piece full, bool& ok) {
        if (!thread_.joinable()) {
            WriteHere(full);
            ok = ok_;
            return full;
        }
        std::unique_lock lock(mutex_);
        full_.push_back(std::move(full));
        ready_.notify_one();
        if (made_ < kPieces) {
            ++made_;
            ok = ok_;
            lock.unlock();
            return NewPiece(kPieceSize);
        }
        written_.wait(lock, [this] { return !empty_.empty(); });
        Piece piece = std::move(empty_.back());
        empty_.pop_back();
        ok = ok_;
        return piece;
    }

    // Queues the last piece, waits until every piece is written and ends the thread; false
    // when any write failed.
    bool Finish(Piece last) {
        if (!thread_.joinable()) {
            WriteHere(last);
            return ok_;
        }
        {
            const std::lock_guard lock(mutex_);
            if (last.used > 0) full_.push_back(std::move(last));
            ending_ = true;
        }
        ready_.notify_one();
        thread_.join();
        return ok_;
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return !full_.empty() || ending_; });
            if (full_.empty()) return;
            Piece piece = std::move(full_.front());
            full_.pop_front();
            const bool writing = ok_;  // after a failure the rest is not written
            lock.unlock();
            const bool written = !writing || Write(piece);
            piece.used = 0;
            if (piece.capacity < kPieceSize) piece = NewPiece(kPieceSize);
            lock.lock();
            ok_ = ok_ && written;
            empty_.push_back(std::move(piece));
            written_.notify_one();
        }
    }

    bool Write(const Piece& piece) { return file_.WriteVerbatim({piece.bytes.get(), piece.used}); }

    void WriteHere(Piece& piece) {
        if (piece.used > 0 && ok_ && !Write(piece)) ok_ = false;
        piece.used = 0;
    }

    platform::TextFileWriter& file_;
    std::mutex mutex_;
    std::condition_variable ready_;    // a full piece is queued, or the end has come
    std::condition_variable written_;  // a piece was written
    std::deque<Piece> full_;
    std::vector<Piece> empty_;
    int made_ = 1;  // the sink's first piece
    bool ending_ = false;
    bool ok_ = true;
    std::thread thread_;  // started by the constructor, once every other member is made
};

DumpTextSink::DumpTextSink(platform::TextFileWriter& file) : file_(file) {}

DumpTextSink::~DumpTextSink() { Finish(); }

void DumpTextSink::Append(std::string_view text) {
    for (std::size_t at = 0; at < text.size() && ok_; at += kTextSegment) {
        const std::string_view segment = text.substr(at, kTextSegment);
        char* const start = Room(2 * segment.size());
        char* out = start;
        for (const char c : segment) {
            if (c == '\n') *out++ = '\r';
            *out++ = c;
        }
        Used(static_cast<std::size_t>(out - start));
    }
}

void DumpTextSink::AppendHexDump(const std::uint8_t* data, std::size_t count,
                                 std::uint64_t firstLabel) {
    if (data == nullptr) return;
    for (std::size_t done = 0; done < count && ok_; done += kFormatBytes) {
        const std::size_t bytes = count - done < kFormatBytes ? count - done : kFormatBytes;
        char* const start = Room(HexDumpLinesRoom(bytes));
        const char* end = PutHexDumpLines(start, data + done, bytes, firstLabel + done, "\r\n");
        Used(static_cast<std::size_t>(end - start));
    }
}

bool DumpTextSink::Finish() {
    if (writer_) {
        if (!writer_->Finish(std::move(piece_))) ok_ = false;
        writer_.reset();
        piece_ = Piece{};
    } else if (piece_.used > 0) {
        if (!file_.WriteVerbatim({piece_.bytes.get(), piece_.used})) ok_ = false;
        piece_.used = 0;
    }
    return ok_;
}

char* DumpTextSink::Room(std::size_t bytes) {
    if (!piece_.bytes) piece_ = NewPiece(kFirstPieceSize);
    if (piece_.capacity - piece_.used < bytes) {
        if (!writer_) writer_ = std::make_unique<PieceWriter>(file_);
        bool written = true;
        piece_ = writer_->Exchange(std::move(piece_), written);
        if (!written) ok_ = false;
    }
    return piece_.bytes.get() + piece_.used;
}

}  // namespace console
