/*
 * Scans C++ source text for its #include lines and for its string and character literals that
 * carry no encoding prefix. Scan builds a Lexer, whose constructor first splices continued lines;
 * a table kept beside the joined text maps each byte back to its source line. Run then walks that
 * text once, skipping blanks and comments, and hands each token to Directive, Word, Number, Quoted
 * or Raw, which fill facts_ through Record or push includes directly. CppSources and ReadText list
 * and load the files that the tree-wide checks feed to Scan.
 */
#include "source_scan.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>

namespace source_scan {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAsciiWordChar(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// Identifiers may hold non-ASCII letters (their UTF-8 bytes are all 0x80 or above).
bool IsWordChar(char c) { return IsAsciiWordChar(c) || static_cast<unsigned char>(c) >= 0x80; }
bool IsWordStart(char c) { return IsWordChar(c) && !IsDigit(c); }

// Encodes a code point in its shortest UTF-8 form; for example 0x20AC is below 0x10000, so it
// takes three bytes: 0xE0|0x2, 0x80|0x02 and 0x80|0x2C, which is E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        out += '\xFF';  // no character at all: never valid UTF-8, so the check reports it
    } else if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The source after line splicing (a backslash that ends a line joins it to the next, even
// inside a // comment), with the original line of each byte kept for messages.
struct SplicedText {
    std::string text;
    std::vector<int> lines;
};

SplicedText Splice(std::string_view source) {
    SplicedText out;
    out.text.reserve(source.size());
    // One entry more than the text holds, for the end-of-text line pushed after the loop.
    out.lines.reserve(source.size() + 1);
    int line = 1;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '\\') {
            std::size_t next = i + 1;
            if (next < source.size() && source[next] == '\r') ++next;
            if (next < source.size() && source[next] == '\n') {
                ++line;
                i = next;
                continue;
            }
        }
        out.text += source[i];
        out.lines.push_back(line);
        // A newline byte keeps the line it ends; only the bytes after it count as the next line.
        if (source[i] == '\n') ++line;
    }
    out.lines.push_back(line);  // the line of the end, for a literal left open there
    return out;
}

// Every raw prefix ends in 'R'; Raw drops that letter, so a plain R string reaches Record with an
// empty prefix and counts as narrow.
const std::set<std::string_view> kRawPrefixes = {"R", "u8R", "uR", "UR", "LR"};
const std::set<std::string_view> kWidePrefixes = {"u8", "u", "U", "L"};

class Lexer {
  public:
    // text_ views spliced_.text, so spliced_ must stay declared before text_ for the
    // initialisation order to hold.
    explicit Lexer(std::string_view source) : spliced_(Splice(source)), text_(spliced_.text) {}

    SourceFacts Run() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                lineStart_ = true;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++pos_;
            } else if (c == '/' && At(pos_ + 1) == '/') {
                // Stops before the newline, so the next pass through the loop sees it and sets
                // lineStart_.
                SkipTo("\n");
            } else if (c == '/' && At(pos_ + 1) == '*') {
                pos_ += 2;
                SkipTo("*/");
                // For a comment left open, SkipTo leaves pos_ at the end and the +2 is clamped
                // there.
                pos_ = std::min(pos_ + 2, text_.size());
            } else {
                const bool directive = c == '#' && lineStart_;
                lineStart_ = false;
                if (directive) {
                    Directive();
                } else if (IsWordStart(c)) {
                    Word();
                } else if (IsDigit(c) || (c == '.' && IsDigit(At(pos_ + 1)))) {
                    Number();
                } else if (c == '"' || c == '\'') {
                    Quoted(pos_, "");
                } else {
                    ++pos_;
                }
            }
        }
        return std::move(facts_);
    }

  private:
    // Returns '\0' past the end, a byte that none of the lookahead tests match, so callers need no
    // bounds checks.
    char At(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }
    // A position at or past the end maps to the final entry that Splice appended.
    int LineAt(std::size_t i) const { return spliced_.lines[std::min(i, text_.size())]; }

    // Moves to the next occurrence of `what` (not past it), or to the end.
    void SkipTo(std::string_view what) { pos_ = std::min(text_.find(what, pos_), text_.size()); }
    void SkipBlanks() {
        while (At(pos_) == ' ' || At(pos_) == '\t') ++pos_;
    }
    std::string_view ReadWord() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Directives other than the include forms and #error/#warning return right after their name,
    // leaving the rest of the line to Run, so literals in a #define are still scanned.
    void Directive() {
        ++pos_;  // '#'
        SkipBlanks();
        const std::string_view name = ReadWord();
        if (name == "error" || name == "warning") {
            SkipTo("\n");  // free text: an apostrophe there opens no literal
            return;
        }
        if (name != "include" && name != "include_next" && name != "import") return;
        SkipBlanks();
        const char open = At(pos_);
        if (open != '<' && open != '"') return;  // an include through a macro
        const char close = open == '<' ? '>' : '"';
        // The search ends at the newline, so an unclosed name records nothing and pos_ stays on
        // the opening '"', which Run then reads as an ordinary literal.
        const std::size_t end = text_.find_first_of(std::string{close, '\n'}, pos_ + 1);
        if (end == std::string_view::npos || text_[end] != close) return;
        facts_.includes.push_back(
            {LineAt(pos_), open == '<', std::string(text_.substr(pos_ + 1, end - pos_ - 1))});
        pos_ = end + 1;
    }

    // An identifier, or the encoding prefix of the literal right after it.
    void Word() {
        const std::size_t start = pos_;
        const std::string_view word = ReadWord();
        const char next = At(pos_);
        if (next == '"' && kRawPrefixes.count(word) != 0) {
            Raw(start, word);
        } else if ((next == '"' || next == '\'') && kWidePrefixes.count(word) != 0) {
            Quoted(start, word);
        }
    }

    // A preprocessing number: 1'000'000 holds quotes that open no character literal.
    void Number() {
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (IsAsciiWordChar(c) || c == '.') {
                ++pos_;
            } else if ((c == '+' || c == '-') &&
                       std::string_view("eEpP").find(At(pos_ - 1)) != std::string_view::npos) {
                ++pos_;
            } else if (c == '\'' && IsAsciiWordChar(At(pos_ + 1))) {
                pos_ += 2;
            } else {
                break;
            }
        }
    }

    // A string or character literal; pos_ is at its opening quote.
    void Quoted(std::size_t start, std::string_view prefix) {
        const char quote = text_[pos_];
        const int line = LineAt(pos_);
        std::string characters;
        ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '\n') {
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                break;
            }
            if (c == '\\') {
                Escape(characters);
            } else {
                characters += c;
                ++pos_;
            }
        }
        Record(prefix, line, start, std::move(characters));
    }

    // pos_ is at the backslash. Escapes of a code unit pass into the literal as they are;
    // universal character names are converted like the characters written out.
    void Escape(std::string& characters) {
        const char kind = At(pos_ + 1);
        pos_ += 2;
        if ((kind == 'u' || kind == 'U') && At(pos_) == '{') {
            ++pos_;
            characters += CodePoint(8);
            if (At(pos_) == '}') ++pos_;
        } else if (kind == 'u' || kind == 'U') {
            characters += CodePoint(kind == 'u' ? 4 : 8);
        } else if ((kind == 'x' || kind == 'o' || kind == 'N') && At(pos_) == '{') {
            SkipTo("}");
            ++pos_;
        } else if (kind == 'x') {
            while (IsHexDigit(At(pos_))) ++pos_;
        } else if (kind >= '0' && kind <= '7') {
            for (int i = 0; i < 2 && At(pos_) >= '0' && At(pos_) <= '7'; ++i) ++pos_;
        }
    }

    // UTF-8 of the code point written in the next `digits` hexadecimal digits.
    std::string CodePoint(std::size_t digits) {
        std::uint32_t code = 0;
        std::size_t read = 0;
        for (; read < digits && IsHexDigit(At(pos_)); ++read, ++pos_) {
            const char c = text_[pos_];
            code = code * 16 +
                   static_cast<std::uint32_t>(IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        std::string out;
        AppendUtf8(out, read == 0 ? 0xFFFFFFFF : code);
        return out;
    }

    // A raw string; pos_ is at its opening quote.
    void Raw(std::size_t start, std::string_view prefix) {
        const int line = LineAt(pos_);
        const std::size_t open = text_.find('(', pos_);
        const std::string_view delimiter = text_.substr(pos_ + 1, open - pos_ - 1);
        if (open == std::string_view::npos || delimiter.size() > 16 ||
            delimiter.find_first_of(" \\)\t\n\"") != std::string_view::npos) {
            Quoted(start, prefix);  // not a raw string after all
            return;
        }
        const std::string closing = ")" + std::string(delimiter) + "\"";
        const std::size_t end = std::min(text_.find(closing, open + 1), text_.size());
        std::string characters(text_.substr(open + 1, end - open - 1));
        pos_ = std::min(end + closing.size(), text_.size());
        // Strips the trailing 'R', so "u8R" is recorded under "u8" and dropped, while "R" becomes
        // "" and is kept.
        Record(prefix.substr(0, prefix.size() - 1), line, start, std::move(characters));
    }

    // The spelling runs from `start`, so it includes any prefix, up to pos_, just past the closing
    // quote.
    void Record(std::string_view prefix, int line, std::size_t start, std::string characters) {
        if (!prefix.empty()) return;  // u8, u, U and L literals are not in the narrow set
        facts_.narrowLiterals.push_back(
            {line, std::string(text_.substr(start, pos_ - start)), std::move(characters)});
    }

    SplicedText spliced_;
    std::string_view text_;
    std::size_t pos_ = 0;
    // True at the start so that a directive on the first line is recognised.
    bool lineStart_ = true;
    SourceFacts facts_;
};

// Matches extensions case-sensitively, so ".CPP" is not taken.
bool IsCppSource(const std::filesystem::path& path) {
    static const std::set<std::string> kExtensions = {".h",  ".hh",  ".hpp", ".hxx", ".c",
                                                      ".cc", ".cpp", ".cxx", ".inl", ".ipp"};
    return kExtensions.count(path.extension().string()) != 0;
}

}  // namespace

SourceFacts Scan(std::string_view source) { return Lexer(source).Run(); }

std::vector<std::string> CppSources(const std::filesystem::path& root,
                                    const std::vector<std::string>& folders) {
    std::vector<std::string> sources;
    for (const std::string& folder : folders) {
        // A folder missing from the tree is skipped before the directory iterator is built.
        if (!std::filesystem::is_directory(root / folder)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (entry.is_regular_file() && IsCppSource(entry.path())) {
                sources.push_back(entry.path().lexically_relative(root).generic_string());
            }
        }
    }
    // Sorting fixes the order of files, and so of the reported faults, whatever order the
    // directory walk yields.
    std::sort(sources.begin(), sources.end());
    return sources;
}

// Binary mode keeps "\r\n" intact for Splice; a file that cannot be opened reads as an empty
// string.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace source_scan
