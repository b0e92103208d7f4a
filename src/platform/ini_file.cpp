#include "platform/ini_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"

namespace platform {
namespace {

// One line of the file: its text without the line end, and where the line (with its end) lies.
struct Line {
    std::string_view text;
    std::size_t begin = 0;  // offset of the first byte of the line
    std::size_t end = 0;    // offset after the line end
};

// Where a key was found: its line, the key as written, and the raw text after the first '='.
struct KeyHit {
    std::size_t lineIndex = 0;
    std::string_view key;
    std::string_view value;
};

std::vector<Line> SplitLines(std::string_view content) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (begin < content.size()) {
        std::size_t newline = content.find('\n', begin);
        std::size_t end = newline == std::string_view::npos ? content.size() : newline + 1;
        std::size_t textEnd = newline == std::string_view::npos ? content.size() : newline;
        if (textEnd > begin && content[textEnd - 1] == '\r') {
            --textEnd;
        }
        lines.push_back({content.substr(begin, textEnd - begin), begin, end});
        begin = end;
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// ASCII letters compare without case; the two bytes of a double-byte character compare exactly,
// so a trail byte that happens to be a letter never matches another character.
bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto byte = static_cast<unsigned char>(a[i]);
        if (cp932::IsLeadByte(byte) && i + 1 < a.size()) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
                return false;
            }
            ++i;
        } else if (AsciiLower(a[i]) != AsciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The name of a "[name]" line, or nothing when the line is not a section header.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view text = Trim(line);
    if (text.empty() || text.front() != '[') {
        return std::nullopt;
    }
    std::size_t close = text.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(text.substr(1, close - 1));
}

// The key and raw value of a "key=value" line; comments and lines without '=' are no keys.
std::optional<KeyHit> KeyLine(std::string_view line) {
    std::string_view text = Trim(line);
    if (text.empty() || text.front() == ';' || text.front() == '[') {
        return std::nullopt;
    }
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyHit{0, Trim(text.substr(0, equals)), text.substr(equals + 1)};
}

// The parsed file: its lines, the first matching section and the first matching key in it.
struct Lookup {
    std::vector<Line> lines;
    std::optional<std::size_t> sectionLine;  // header line of the first matching section
    std::size_t sectionLastLine = 0;         // last non-blank line of that section
    std::optional<KeyHit> key;
};

Lookup Find(std::string_view content, std::string_view section, std::string_view key) {
    Lookup result;
    result.lines = SplitLines(content);
    for (std::size_t i = 0; i < result.lines.size(); ++i) {
        std::string_view text = result.lines[i].text;
        if (auto name = SectionName(text)) {
            if (result.sectionLine) {
                break;
            }
            if (NamesEqual(*name, section)) {
                result.sectionLine = i;
                result.sectionLastLine = i;
            }
            continue;
        }
        if (!result.sectionLine) {
            continue;
        }
        if (!Trim(text).empty()) {
            result.sectionLastLine = i;
        }
        auto hit = KeyLine(text);
        if (!result.key && hit && NamesEqual(hit->key, key)) {
            hit->lineIndex = i;
            result.key = hit;
        }
    }
    return result;
}

// Blanks trimmed and one pair of enclosing quotes removed.
std::string_view CleanValue(std::string_view raw) {
    std::string_view value = Trim(raw);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

std::string CutToCapacity(std::string_view text, std::size_t capacity) {
    if (capacity == 0) {
        return std::string();
    }
    return std::string(cp932::CutToBytes(text, capacity - 1));
}

// Whole file content; nothing when the file cannot be read (errno tells why).
std::optional<std::string> ReadWholeFile(const std::string& path) {
    int fd = ::open(files::SystemPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string content;
    char buffer[4096];
    for (;;) {
        ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return content;
}

bool WriteWholeFile(const std::string& path, std::string_view content) {
    int fd =
        ::open(files::SystemPath(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < content.size()) {
        ssize_t count = ::write(fd, content.data() + written, content.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            ::close(fd);
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return ::close(fd) == 0;
}

// Raw value of the key, or nothing when the file, section or key is missing.
std::optional<std::string> FindValue(const std::string& section, const std::string& key,
                                     const std::string& path) {
    std::optional<std::string> content = ReadWholeFile(path);
    if (!content) {
        return std::nullopt;
    }
    Lookup lookup = Find(*content, section, key);
    if (!lookup.key) {
        return std::nullopt;
    }
    return std::string(CleanValue(lookup.key->value));
}

// Text for a new line inserted after the line that ends at offset: a line end is added first
// when that line has none (the last line of a file without a final line end).
std::string NewLineAfter(std::string_view content, std::size_t offset, std::string_view line) {
    std::string text;
    if (offset > 0 && content[offset - 1] != '\n') {
        text += "\r\n";
    }
    text += line;
    text += "\r\n";
    return text;
}

}  // namespace

std::string ReadProfileString(const std::string& section, const std::string& key,
                              const std::string& defaultValue, const std::string& path,
                              std::size_t capacity) {
    std::optional<std::string> value = FindValue(section, key, path);
    return CutToCapacity(value ? *value : defaultValue, capacity);
}

int ReadProfileInt(const std::string& section, const std::string& key, int defaultValue,
                   const std::string& path) {
    std::string value = ReadProfileString(section, key, std::string(), path);
    if (value.empty()) {
        return defaultValue;
    }
    std::size_t i = 0;
    bool negative = false;
    if (value[i] == '+' || value[i] == '-') {
        negative = value[i] == '-';
        ++i;
    }
    // Unsigned arithmetic: overlong numbers wrap modulo 2^32 instead of overflowing.
    std::uint32_t number = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10u + static_cast<std::uint32_t>(value[i] - '0');
    }
    if (negative) {
        number = 0u - number;
    }
    return static_cast<int>(number);
}

bool WriteProfileString(const std::string& section, const std::string& key,
                        const std::string& value, const std::string& path) {
    std::optional<std::string> existing = ReadWholeFile(path);
    if (!existing && errno != ENOENT) {
        return false;
    }
    std::string content = existing ? *existing : std::string();
    Lookup lookup = Find(content, section, key);
    if (lookup.key) {
        const Line& line = lookup.lines[lookup.key->lineIndex];
        std::string replacement = std::string(lookup.key->key) + "=" + value;
        content.replace(line.begin, line.text.size(), replacement);
    } else if (lookup.sectionLine) {
        std::size_t offset = lookup.lines[lookup.sectionLastLine].end;
        content.insert(offset, NewLineAfter(content, offset, key + "=" + value));
    } else {
        std::size_t offset = content.size();
        std::string header = "[" + section + "]";
        content += offset == 0 ? header + "\r\n" : NewLineAfter(content, offset, header);
        content += key + "=" + value + "\r\n";
    }
    return WriteWholeFile(path, content);
}

}  // namespace platform
