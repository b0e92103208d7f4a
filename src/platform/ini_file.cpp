#include "platform/ini_file.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/replacing_file.h"
#include "platform/text_file.h"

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

// Position of the first ']' at or after from that is a character of its own, not the trail byte
// of a double-byte character such as "転" (0x93 0x5D); npos when there is none.
std::size_t FindClosingBracket(std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < text.size(); i = cp932::NextChar(text, i)) {
        if (text[i] == ']') {
            return i;
        }
    }
    return std::string_view::npos;
}

// The name of a "[name]" line, or nothing when the line is not a section header.
std::optional<std::string_view> SectionName(std::string_view line) {
    std::string_view text = Trim(line);
    if (text.empty() || text.front() != '[') {
        return std::nullopt;
    }
    std::size_t close = FindClosingBracket(text, 1);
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
            if (cp932::EqualIgnoringAsciiCase(*name, section)) {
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
        if (!result.key && hit && cp932::EqualIgnoringAsciiCase(hit->key, key)) {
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

// Writes the file whole through a temporary file beside it, synced before it replaces the old
// one: a full disk or a crash leaves the old settings whole, never half a file.
bool WriteWholeFile(const std::string& path, std::string_view content) {
    files::ReplacingFile file;
    return file.Open(path, files::ReplacingFile::Durability::Synced) &&
           file.Write(content.data(), content.size()) && file.Commit();
}

// A file as the readers see it: for the first section of every name, the cleaned value of the
// first line of every key, both names folded to upper-case ASCII. Start-up reads thousands of keys
// from a few files, so each file is parsed once for as long as it stays unchanged.
struct ParsedProfile {
    files::Info status;  // size and modification time when it was parsed
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> sections;
};

ParsedProfile Parse(std::string_view content) {
    ParsedProfile parsed;
    std::unordered_map<std::string, std::string>* keys = nullptr;
    for (const Line& line : SplitLines(content)) {
        if (auto name = SectionName(line.text)) {
            auto [entry, first] = parsed.sections.try_emplace(cp932::FoldAsciiCase(*name));
            keys = first ? &entry->second : nullptr;  // a repeated section is never read
            continue;
        }
        auto hit = KeyLine(line.text);
        if (keys != nullptr && hit) {
            keys->try_emplace(cp932::FoldAsciiCase(hit->key), CleanValue(hit->value));
        }
    }
    return parsed;
}

bool SameStatus(const files::Info& a, const files::Info& b) {
    return a.size == b.size && a.modifiedSeconds == b.modifiedSeconds &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
}

using ProfileCache = std::unordered_map<std::string, ParsedProfile>;

ProfileCache& Cache() {
    thread_local ProfileCache cache;
    return cache;
}

// The parsed file at path, or null when it cannot be read.
const ParsedProfile* ParsedFile(const std::string& path) {
    constexpr std::size_t kCachedFiles = 16;
    ProfileCache& cache = Cache();
    const files::Info status = files::GetInfo(path);
    auto cached = cache.find(path);
    if (cached != cache.end() && status.kind == files::Kind::File &&
        SameStatus(cached->second.status, status)) {
        return &cached->second;
    }
    cache.erase(path);
    std::optional<std::string> content = ReadWholeFile(path);
    if (!content) {
        return nullptr;
    }
    if (cache.size() >= kCachedFiles) {
        cache.clear();
    }
    ParsedProfile& parsed = cache[path] = Parse(*content);
    parsed.status = status;
    return &parsed;
}

// Cleaned value of the key, or nothing when the file, section or key is missing.
std::optional<std::string> FindValue(const std::string& section, const std::string& key,
                                     const std::string& path) {
    const ParsedProfile* profile = ParsedFile(path);
    if (profile == nullptr) {
        return std::nullopt;
    }
    auto keys = profile->sections.find(cp932::FoldAsciiCase(section));
    if (keys == profile->sections.end()) {
        return std::nullopt;
    }
    auto value = keys->second.find(cp932::FoldAsciiCase(key));
    if (value == keys->second.end()) {
        return std::nullopt;
    }
    return value->second;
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
    // A rewrite within one tick of the file clock can keep both size and time.
    Cache().erase(path);
    std::optional<std::string> existing = ReadWholeFile(path);
    if (!existing && files::Exists(path)) {
        return false;  // never replace a file that could not be read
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
