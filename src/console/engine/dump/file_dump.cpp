// File dumps: a range of a file, its records, or a range inside each record, written into a
// text file of their own.

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <memory>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/dump/dump_text_sink.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "service/user_interface.h"

namespace console {
namespace {

constexpr const char* kRecordInfoIndent = "     ";
constexpr std::size_t kInfoRuleLength = 118;
// Bytes a dump within a file reads at a time: little enough to stay in the processor's cache
// until they are formatted.
constexpr std::size_t kWithinFileReadSize = std::size_t{256} << 10;

void ShowExclamation(const std::string& text) {
    service::Ui().ShowMessage(text, service::MessageIcon::Exclamation);
}

// The one buffer records and file ranges are read into, made on first use and kept. It is not
// cleared: only bytes just read are ever used.
std::uint8_t* DumpReadBuffer() {
    static const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[kDumpReadBufferSize]);
    return buffer.get();
}

std::uint64_t Smaller(std::uint64_t a, std::uint64_t b) { return a < b ? a : b; }

// A regular file opened for reading only, shared with every other reader and writer.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string& path)
        : descriptor_(platform::files::OpenForReading(path)) {}
    ~ReadOnlyFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }
    // Reads up to count bytes at offset; the number read (less at the end of the file, 0 on
    // failure).
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) const {
        std::size_t done = 0;
        while (done < count) {
            const ssize_t got = ::pread(descriptor_, buffer + done, count - done,
                                        static_cast<off_t>(offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

  private:
    int descriptor_;
};

// The message for parameters that cannot be dumped, or empty when they can.
std::string Refusal(const FileDumpParameters& p) {
    if (p.DumpMode != 1 && p.DumpMode != 2) return {};
    if (p.RecordSize == 0 || p.RecordSize > kDumpReadBufferSize) {
        return "レコードサイズは1から10485760(0xA00000)までの値を指定してください。";
    }
    if (p.DumpMode == 2 &&
        std::uint64_t{p.RecordDumpStart} + p.RecordDumpSize > std::uint64_t{p.RecordSize}) {
        return "レコード内ダンプ開始位置＋レコードダンプサイズがレコードサイズを超えています。";
    }
    return {};
}

void WriteHeaderLines(DumpTextSink& sink, const FileDumpParameters& p, std::uint64_t fileSize) {
    sink.Append(
        platform::Format("*** FileSize = %" PRId64 " (0x%016" PRIX64 ") *** FileName = %s\n\n",
                         static_cast<std::int64_t>(fileSize), fileSize, p.InputPath.c_str()));
    sink.Append(platform::Format("*** FilePos  = 0x%016" PRIX64
                                 " *** RecSize  = 0x%08X , FileDmpSize = 0x%08X , "
                                 "RecPos = 0x%016" PRIX64 " , RecDmpSize = 0x%08X \n\n",
                                 p.StartPosition, p.RecordSize,
                                 static_cast<std::uint32_t>(p.FileDumpSize),
                                 std::uint64_t{p.RecordDumpStart}, p.RecordDumpSize));
    sink.Append(platform::Format("FilePos = %" PRId64 "  FileDmpSize = %" PRId64 " \n\n",
                                 static_cast<std::int64_t>(p.StartPosition),
                                 static_cast<std::int64_t>(p.FileDumpSize)));
}

// Mode 0: FileDumpSize bytes from StartPosition, labelled from StartPosition, read in pieces
// (never past the file's present end, so a file that shrank cannot fault the dump). The file is
// opened read-only and locked while it is read; one that cannot be opened gives no lines.
void DumpWithinFile(DumpTextSink& sink, const FileDumpParameters& p) {
    platform::files::ExclusiveFile input;
    if (input.Open(p.InputPath, platform::files::OpenMode::Read) !=
        platform::files::OpenResult::Opened) {
        return;
    }
    const std::uint64_t size = input.Size();
    if (p.StartPosition >= size) return;
    const std::uint64_t count = Smaller(p.FileDumpSize, size - p.StartPosition);
    std::uint8_t* buffer = DumpReadBuffer();
    for (std::uint64_t done = 0; done < count && !sink.Failed();) {
        const auto wanted = static_cast<std::size_t>(Smaller(count - done, kWithinFileReadSize));
        const std::int64_t got = input.ReadAt(p.StartPosition + done, buffer, wanted);
        if (got <= 0) break;
        sink.AppendHexDump(buffer, static_cast<std::size_t>(got), p.StartPosition + done);
        done += static_cast<std::uint64_t>(got);
        if (static_cast<std::size_t>(got) < wanted) break;  // the file ended early
    }
}

// The line before each record.
std::string RecordLine(const FileDumpParameters& p, std::uint64_t number, std::uint64_t last,
                       std::uint64_t position) {
    std::string line = platform::Format(
        "[%" PRId64 " / %" PRId64 "] FilePos = 0x%016" PRIX64 " (%" PRId64 ") RecSize = %d  ",
        static_cast<std::int64_t>(number), static_cast<std::int64_t>(last), position,
        static_cast<std::int64_t>(position), static_cast<int>(p.RecordSize));
    if (p.DumpMode == 2) {
        line +=
            platform::Format("RecPos = %d  RecDmpSize = %d ", static_cast<int>(p.RecordDumpStart),
                             static_cast<int>(p.RecordDumpSize));
    }
    return line + "\n";
}

// Modes 1 and 2: the records covered by FileDumpSize from StartRecord on, as many as the file
// holds whole after StartPosition, read up to kDumpReadBufferSize bytes at a time. Records the
// file no longer holds when they are read are left out. RecordSize is 1 to kDumpReadBufferSize.
void DumpFileRecords(DumpTextSink& sink, const FileDumpParameters& p, std::uint64_t fileSize) {
    const ReadOnlyFile input(p.InputPath);
    if (!input.IsOpen() || p.StartRecord == 0) return;
    const std::uint64_t recordSize = p.RecordSize;
    const std::uint64_t perRead =
        (p.FileDumpSize < kDumpReadBufferSize ? p.FileDumpSize : kDumpReadBufferSize) / recordSize;
    const std::uint64_t wholeRecords =
        fileSize > p.StartPosition ? (fileSize - p.StartPosition) / recordSize : 0;
    // The count is capped before the sum: a range as large as its type holds must not wrap.
    const std::uint64_t last = Smaller(
        p.StartRecord - 1 + Smaller(p.FileDumpSize / recordSize, wholeRecords), wholeRecords);
    std::uint8_t* buffer = DumpReadBuffer();

    for (std::uint64_t current = p.StartRecord - 1; current < last && !sink.Failed();) {
        const std::uint64_t wanted = Smaller(perRead, last - current);
        if (wanted == 0) break;
        const std::uint64_t blockStart = p.StartPosition + current * recordSize;
        const std::size_t got =
            input.ReadAt(blockStart, buffer, static_cast<std::size_t>(wanted * recordSize));
        const std::uint64_t records = got / recordSize;
        for (std::uint64_t k = 0; k < records && !sink.Failed(); ++k) {
            const std::uint8_t* record = buffer + k * recordSize;
            sink.Append(RecordLine(p, current + k + 1, last, blockStart + k * recordSize));
            if (p.DumpMode == 1) {
                sink.AppendHexDump(record, p.RecordSize, 0);
            } else {
                sink.AppendHexDump(record + p.RecordDumpStart, p.RecordDumpSize, 0);
            }
        }
        if (records < wanted) break;  // the file ended early
        current += wanted;
    }
}

// The header lines and the dump of the mode.
void DumpFileBody(DumpTextSink& sink, const FileDumpParameters& p) {
    const platform::files::Info info = platform::files::GetInfo(p.InputPath);
    const std::uint64_t fileSize = info.kind == platform::files::Kind::File ? info.size : 0;
    WriteHeaderLines(sink, p, fileSize);
    if (p.DumpMode == 0) {
        DumpWithinFile(sink, p);
    } else if (p.DumpMode == 1 || p.DumpMode == 2) {
        DumpFileRecords(sink, p, fileSize);
    }
}

}  // namespace

DumpFileResult DumpFile(const FileDumpParameters& parameters) {
    const std::string refusal = Refusal(parameters);
    if (!refusal.empty()) {
        ShowExclamation(refusal);
        return DumpFileResult::Refused;
    }
    platform::TextFileWriter output;
    if (!output.Open(parameters.OutputPath, platform::TextFileWriter::Mode::Truncate)) {
        ShowExclamation("ダンプファイル(" + parameters.OutputPath +
                        ")の作成ができません。\n既に開いているかもしれません。");
        return DumpFileResult::OutputNotCreated;
    }
    if (parameters.DumpMode == 1)
        WriteFileInfoBlock(output, parameters.InputPath, kRecordInfoIndent);
    // A failed write ends the dump at once: the rest of the input is neither read nor formatted.
    bool written = !output.Failed();
    if (written) {
        DumpTextSink sink(output);
        DumpFileBody(sink, parameters);
        written = sink.Finish();
    }
    // A dump cut short (a full disk) is dropped whole, and the earlier dump stays, so nothing
    // half-written passes for a dump; the user hears of it as of an output not created.
    if (!output.Close() || !written) {
        ShowExclamation("ダンプファイル(" + parameters.OutputPath + ")の書き込みができません。");
        return DumpFileResult::OutputNotCreated;
    }
    return DumpFileResult::Done;
}

int WriteFileInfoBlock(platform::TextFileWriter& file, const std::string& path,
                       const std::string& indent) {
    const platform::files::Info info = platform::files::GetInfo(path);
    if (info.kind == platform::files::Kind::Missing) return -1;
    const std::string rule(kInfoRuleLength, '-');
    const std::string block = rule + "\n     " + indent + "ファイル名：" + path +
                              "\n          修正日：" + FormatFileDate(info.modifiedSeconds) + "\n" +
                              rule + "\n";
    return file.Write(block) ? 0 : -1;
}

std::string FormatFileDate(std::int64_t secondsSinceEpoch) {
    return platform::FormatLocalTime("%Y/%m/%d (%a)  %H:%M:%S", secondsSinceEpoch);
}

}  // namespace console
