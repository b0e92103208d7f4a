#include "platform/text_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace platform {

// ---- TextFileWriter ------------------------------------------------------------------------

TextFileWriter::~TextFileWriter() { Close(); }

bool TextFileWriter::Open(const std::string& path, Mode mode, bool flushEachWrite,
                          files::ReplacingFile::Durability durability) {
    Close();
    if (path.empty()) return false;
    int descriptor = -1;
    if (mode == Mode::Append) {
        descriptor = files::OpenForAppend(path);
    } else {
        replacing_ = std::make_unique<files::ReplacingFile>();
        if (replacing_->Open(path, durability)) descriptor = dup(replacing_->Descriptor());
    }
    if (descriptor >= 0) file_ = fdopen(descriptor, mode == Mode::Append ? "ab" : "wb");
    if (file_ == nullptr) {
        if (descriptor >= 0) close(descriptor);
        replacing_.reset();
        return false;
    }
    flushEachWrite_ = flushEachWrite;
    failed_ = false;
    return true;
}

bool TextFileWriter::Track(bool ok) {
    if (!ok) failed_ = true;
    return ok;
}

bool TextFileWriter::Write(std::string_view text) {
    if (file_ == nullptr) return false;
    const bool written = PutTranslated(text);
    return Track(FlushIfAsked() && written);
}

bool TextFileWriter::WriteLine(std::string_view line) {
    if (file_ == nullptr) return false;
    const bool lineWritten = PutTranslated(line);
    const bool endWritten = PutTranslated("\n");
    return Track(FlushIfAsked() && lineWritten && endWritten);
}

bool TextFileWriter::WriteVerbatim(std::string_view text) {
    if (file_ == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    return Track(FlushIfAsked() && written);
}

bool TextFileWriter::PutTranslated(std::string_view text) {
    // The translated text is gathered in pieces of this size, so that a long text (a dump of
    // many lines) reaches the file in a few large writes rather than two calls per line.
    constexpr std::size_t kPieceSize = 32768;
    char piece[kPieceSize];
    std::size_t used = 0;
    bool ok = true;
    const auto put = [&](const char* bytes, std::size_t length) {
        while (length > 0) {
            if (used == kPieceSize) {
                if (std::fwrite(piece, 1, used, file_) != used) ok = false;
                used = 0;
            }
            const std::size_t taken = std::min(length, kPieceSize - used);
            std::memcpy(piece + used, bytes, taken);
            used += taken;
            bytes += taken;
            length -= taken;
        }
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        const bool hasNewline = newline != std::string_view::npos;
        if (!hasNewline) newline = text.size();
        put(text.data() + start, newline - start);
        if (hasNewline) put("\r\n", 2);
        start = newline + 1;
    }
    if (used > 0 && std::fwrite(piece, 1, used, file_) != used) ok = false;
    return ok;
}

bool TextFileWriter::FlushIfAsked() { return !flushEachWrite_ || std::fflush(file_) == 0; }

bool TextFileWriter::Flush() { return file_ != nullptr && Track(std::fflush(file_) == 0); }

bool TextFileWriter::Close() {
    if (file_ == nullptr) return true;
    bool ok = std::fclose(file_) == 0 && !failed_;
    file_ = nullptr;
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
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    replacing_.reset();
}

std::uint64_t TextFileWriter::Size() {
    struct stat status;
    if (file_ == nullptr || std::fflush(file_) != 0 || fstat(fileno(file_), &status) != 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(status.st_size);
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// A stream reading the regular file at path; null when it is missing, unreadable or no regular
// file (a FIFO or a device is refused at once, never waited on).
std::FILE* OpenStream(const std::string& path) {
    const int descriptor = files::OpenForReading(path);
    if (descriptor < 0) return nullptr;
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) close(descriptor);
    return file;
}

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

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t capacity) {
    std::FILE* file = OpenStream(path);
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

}  // namespace platform
