#pragma once

// Text files the way Windows text mode wrote and read them: written lines end
// in CR LF, read lines end in LF (a CR before LF is dropped, a lone CR is kept).
// Contents are CP932 bytes and pass through untouched; paths are CP932.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/replacing_file.h"

namespace platform {

// Writes a text file, turning every LF into CR LF. A file written whole (Truncate) goes through a
// ReplacingFile and replaces the old file only when Close finds every byte written; a file
// appended to is never reached through a symbolic link. The writer buffers the text itself.
class TextFileWriter {
  public:
    // Whether the file is written whole, replacing an existing file on Close, or appended to.
    enum class Mode { Truncate, Append };

    TextFileWriter() = default;
    ~TextFileWriter();
    TextFileWriter(const TextFileWriter&) = delete;
    TextFileWriter& operator=(const TextFileWriter&) = delete;

    // Opens path for writing (Append: creating it when missing); with flushEachWrite every Write
    // and WriteLine reaches the file before it returns. False (errno set) when the file cannot be
    // opened or path is a symbolic link, a FIFO or a device.
    bool Open(
        const std::string& path, Mode mode, bool flushEachWrite = false,
        files::ReplacingFile::Durability durability = files::ReplacingFile::Durability::Flushed);
    // Writes text, each LF as CR LF; false on a write failure or while closed.
    bool Write(std::string_view text);
    // Writes line followed by CR LF.
    bool WriteLine(std::string_view line);
    // Writes text as it is, without turning LF into CR LF: for text whose lines end in CR LF
    // already (a dump of many megabytes is formatted that way, sparing a second pass over it).
    bool WriteVerbatim(std::string_view text);
    // Writes out what is buffered; false on failure.
    bool Flush();
    // Flushes and closes; a file written whole then replaces the old one. False when any byte
    // could not be written (the old file then stays as it was). Safe while closed.
    bool Close();
    // Closes without replacing anything: a file written whole is dropped, the old one stays.
    void Abandon();
    // True while a file is open.
    bool IsOpen() const { return open_; }
    // True once a write into the open file has failed (Close will then fail too).
    bool Failed() const { return failed_; }
    // Length of the file in bytes including what is buffered, 0 while closed.
    std::uint64_t Size();

  private:
    // Writes bytes to the file itself, past the buffer; false on a write failure.
    bool WriteOut(const char* bytes, std::size_t count);
    // Buffers bytes, writing the buffer out when it is full; false on a write failure.
    bool Put(const char* bytes, std::size_t count);
    // Buffers text, each LF as CR LF; false on a write failure.
    bool PutTranslated(std::string_view text);
    // Writes the buffer to the file; false on failure.
    bool WriteBuffer();
    // Writes the buffer out when every write is to reach the file at once; false on failure.
    bool FlushIfAsked();
    // Notes a failed write, so that Close does not put an incomplete file in place.
    bool Track(bool ok);

    bool open_ = false;
    int appended_ = -1;                                // the file appended to
    std::unique_ptr<files::ReplacingFile> replacing_;  // set while writing a file whole
    std::string buffer_;
    bool flushEachWrite_ = false;
    bool failed_ = false;
};

// Reads a text file line by line.
class TextFileReader {
  public:
    TextFileReader() = default;
    ~TextFileReader();
    TextFileReader(const TextFileReader&) = delete;
    TextFileReader& operator=(const TextFileReader&) = delete;

    // Opens path for reading; false when it cannot be opened or is no regular file (a FIFO or a
    // device is refused without waiting).
    bool Open(const std::string& path);
    // Closes the file; safe while closed.
    void Close();
    // True while a file is open.
    bool IsOpen() const { return file_ != nullptr; }
    // Next line with its LF (the last line of a file may lack it), CR LF read as LF. With a
    // maxBytes above 0 at most maxBytes bytes are returned and the rest of a longer line comes
    // with the next calls, as reads into a buffer of maxBytes + 1 bytes split it. False at the
    // end of the file (line is then empty) or while closed.
    bool ReadLine(std::string& line, std::size_t maxBytes = 0);

  private:
    // Next byte after CR LF translation, or EOF.
    int NextByte();

    std::FILE* file_ = nullptr;
    static constexpr int kNoByte = -2;
    int pending_ = kNoByte;  // a byte read ahead after a lone CR
};

// Contents of the file at path, untranslated, at most capacity bytes of it (capacity 0: the whole
// file); nothing when the file cannot be opened or read, or is no regular file.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t capacity = 0);
// The same for a path that reaches the system exactly as given: no conversion, no other case of
// the name (a tool's command line names files of the system, not of a site).
std::optional<std::string> ReadWholeFileAtSystemPath(const std::string& systemPath,
                                                     std::size_t capacity = 0);

}  // namespace platform
