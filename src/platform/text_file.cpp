#include "platform/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace platform {

// ---- TextFileWriter ------------------------------------------------------------------------

namespace {

// The buffer is written out once it holds this many bytes, so that a long text (a dump of many
// lines) reaches the file in a few large writes rather than two calls per line.
constexpr std::size_t kBufferSize = 32768;

}  // namespace

TextFileWriter::~TextFileWriter() { Close(); }

bool TextFileWriter::Open(const std::string& path, Mode mode, bool flushEachWrite,
                          files::ReplacingFile::Durability durability) {
    Close();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    if (mode == Mode::Append) {
        appended_ = files::OpenForAppend(path);
        if (appended_ < 0) return false;
    } else {
        replacing_ = std::make_unique<files::ReplacingFile>();
        if (!replacing_->Open(path, durability)) {
            const int failure = errno;
            replacing_.reset();
            errno = failure;
            return false;
        }
    }
    open_ = true;
    buffer_.clear();
    buffer_.reserve(kBufferSize);
    flushEachWrite_ = flushEachWrite;
    failed_ = false;
    return true;
}

bool TextFileWriter::Track(bool ok) {
    if (!ok) failed_ = true;
    return ok;
}

bool TextFileWriter::Write(std::string_view text) {
    if (!open_) return false;
    const bool written = PutTranslated(text);
    return Track(FlushIfAsked() && written);
}

bool TextFileWriter::WriteLine(std::string_view line) {
    if (!open_) return false;
    const bool lineWritten = PutTranslated(line);
    const bool endWritten = Put("\r\n", 2);
    return Track(FlushIfAsked() && lineWritten && endWritten);
}

bool TextFileWriter::WriteVerbatim(std::string_view text) {
    if (!open_) return false;
    const bool written = Put(text.data(), text.size());
    return Track(FlushIfAsked() && written);
}

bool TextFileWriter::Put(const char* bytes, std::size_t count) {
    if (count >= kBufferSize) {
        // A large piece (a dump's block) goes out as it is, after what is buffered: copying it
        // through the buffer would only add a pass over its bytes and many small writes.
        const bool flushed = WriteBuffer();
        return WriteOut(bytes, count) && flushed;
    }
    bool ok = true;
    while (count > 0) {
        if (buffer_.size() >= kBufferSize) ok = WriteBuffer() && ok;
        const std::size_t taken = std::min(count, kBufferSize - buffer_.size());
        buffer_.append(bytes, taken);
        bytes += taken;
        count -= taken;
    }
    return ok;
}

bool TextFileWriter::PutTranslated(std::string_view text) {
    bool ok = true;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        const bool hasNewline = newline != std::string_view::npos;
        if (!hasNewline) newline = text.size();
        ok = Put(text.data() + start, newline - start) && ok;
        if (hasNewline) ok = Put("\r\n", 2) && ok;
        start = newline + 1;
    }
    return ok;
}

bool TextFileWriter::WriteOut(const char* bytes, std::size_t count) {
    return replacing_ ? replacing_->Write(bytes, count) : files::WriteAll(appended_, bytes, count);
}

bool TextFileWriter::WriteBuffer() {
    if (buffer_.empty()) return true;
    const bool ok = WriteOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool TextFileWriter::FlushIfAsked() { return !flushEachWrite_ || WriteBuffer(); }

bool TextFileWriter::Flush() { return open_ && Track(WriteBuffer()); }

bool TextFileWriter::Close() {
    if (!open_) return true;
    bool ok = WriteBuffer() && !failed_;
    open_ = false;
    if (appended_ >= 0) {
        ok = ::close(appended_) == 0 && ok;
        appended_ = -1;
    }
    if (replacing_) {
        if (ok) {
            ok = replacing_->Commit();
        } else {
            replacing_->Abandon();
        }
        replacing_.reset();
    }
    return ok;
}

void TextFileWriter::Abandon() {
    if (appended_ >= 0) {
        WriteBuffer();  // what was appended stays appended
        ::close(appended_);
    }
    appended_ = -1;
    open_ = false;
    buffer_.clear();
    replacing_.reset();
}

std::uint64_t TextFileWriter::Size() {
    if (!open_) return 0;
    if (replacing_) return replacing_->Written() + buffer_.size();
    struct stat status;
    if (fstat(appended_, &status) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size) + buffer_.size();
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// A stream reading the open descriptor (owned from now on); null when it is -1 or cannot become
// one.
std::FILE* StreamOf(int descriptor) {
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) close(descriptor);
    return file;
}

// A stream reading the regular file at path; null when it is missing, unreadable or no regular
// file (a FIFO or a device is refused at once, never waited on).
std::FILE* OpenStream(const std::string& path) { return StreamOf(files::OpenForReading(path)); }

}  // namespace

// ---- TextFileReader ------------------------------------------------------------------------

TextFileReader::~TextFileReader() { Close(); }

bool TextFileReader::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    file_ = OpenStream(path);
    return file_ != nullptr;
}

void TextFileReader::Close() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    pending_ = kNoByte;
}

int TextFileReader::NextByte() {
    int byte = pending_;
    if (byte == kNoByte) {
        byte = std::getc(file_);
    } else {
        pending_ = kNoByte;
    }
    if (byte != '\r') return byte;
    const int next = std::getc(file_);
    if (next == '\n') return '\n';
    pending_ = next;  // a lone CR stays; what followed it comes next (a CR again included)
    return byte;
}

bool TextFileReader::ReadLine(std::string& line, std::size_t maxBytes) {
    line.clear();
    if (file_ == nullptr) return false;
    while (maxBytes == 0 || line.size() < maxBytes) {
        const int byte = NextByte();
        if (byte == EOF) break;
        line.push_back(static_cast<char>(byte));
        if (byte == '\n') break;
    }
    return !line.empty();
}

// ---- whole files ---------------------------------------------------------------------------

namespace {

// The contents of the stream (closed here), at most capacity bytes of it (0: all).
std::optional<std::string> ReadAndClose(std::FILE* file, std::size_t capacity) {
    if (file == nullptr) return std::nullopt;
    std::string contents;
    char buffer[65536];
    bool ok = true;
    while (capacity == 0 || contents.size() < capacity) {
        std::size_t wanted = sizeof buffer;
        if (capacity != 0 && capacity - contents.size() < wanted) {
            wanted = capacity - contents.size();
        }
        const std::size_t got = std::fread(buffer, 1, wanted, file);
        contents.append(buffer, got);
        if (got < wanted) {
            ok = !std::ferror(file);
            break;
        }
    }
    std::fclose(file);
    if (!ok) return std::nullopt;
    return contents;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t capacity) {
    return ReadAndClose(OpenStream(path), capacity);
}

std::optional<std::string> ReadWholeFileAtSystemPath(const std::string& systemPath,
                                                     std::size_t capacity) {
    return ReadAndClose(StreamOf(files::OpenSystemPathForReading(systemPath)), capacity);
}

}  // namespace platform
