#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace platform::cp932 {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
  public:
    Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~Converter() {
        if (Valid()) iconv_close(descriptor_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of input as possible onto output; returns the bytes consumed. Stops at the
    // first sequence that cannot be converted (or at the end).
    std::size_t ConvertRun(std::string_view input, std::string& output) {
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        char chunk[1024];
        while (inLeft > 0) {
            char* out = chunk;
            std::size_t outLeft = sizeof chunk;
            const std::size_t status = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
            const int error = errno;
            output.append(chunk, static_cast<std::size_t>(out - chunk));
            if (status != static_cast<std::size_t>(-1)) break;
            if (error != E2BIG) break;
        }
        return input.size() - inLeft;
    }

  private:
    iconv_t descriptor_;
};

Converter& Cp932ToUtf8() {
    thread_local Converter converter("UTF-8", "CP932");
    return converter;
}

Converter& Utf8ToCp932() {
    thread_local Converter converter("CP932", "UTF-8");
    return converter;
}

// Length of the well-formed UTF-8 sequence at the start of text, 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    if (first < 0x80) return 1;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0) low = 0xA0;
        if (first == 0xED) high = 0x9F;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;
        if (first == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// CP932 to UTF-8; each piece that does not convert is replaced by U+FFFD or kept as it is.
std::string Cp932ToUtf8Text(std::string_view text, bool keepBytes) {
    std::string result;
    result.reserve(text.size() + text.size() / 2);
    Converter& converter = Cp932ToUtf8();
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (converter.Valid()) pos += converter.ConvertRun(text.substr(pos), result);
        if (pos >= text.size()) break;
        // A well-formed but unmapped pair is one bad character; anything else one bad byte.
        const std::size_t bad = CharLength(text, pos);
        if (keepBytes) {
            result.append(text.substr(pos, bad));
        } else {
            result.append(kReplacement);
        }
        pos += bad;
    }
    return result;
}

}  // namespace

bool IsLeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

std::size_t CharLength(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return 0;
    if (IsLeadByte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size() &&
        IsTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
        return 2;
    }
    return 1;
}

std::size_t NextChar(std::string_view text, std::size_t pos) {
    if (pos >= text.size()) return text.size();
    return pos + CharLength(text, pos);
}

std::string ToUtf8(std::string_view cp932) { return Cp932ToUtf8Text(cp932, false); }

std::string ToSystemName(std::string_view cp932) { return Cp932ToUtf8Text(cp932, true); }

std::string FromUtf8(std::string_view utf8) {
    std::string result;
    result.reserve(utf8.size());
    Converter& converter = Utf8ToCp932();
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        if (converter.Valid()) pos += converter.ConvertRun(utf8.substr(pos), result);
        if (pos >= utf8.size()) break;
        const std::size_t length = Utf8SequenceLength(utf8.substr(pos));
        const std::size_t bad = length == 0 ? 1 : length;
        result.append(utf8.substr(pos, bad));
        pos += bad;
    }
    return result;
}

StrictConversion FromUtf8Strict(std::string_view utf8) {
    StrictConversion result;
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t length = Utf8SequenceLength(utf8.substr(at));
        if (length == 0) {
            result.failure = StrictConversion::Failure::NotUtf8;
            result.at = at;
            result.length = 1;
            return result;
        }
        at += length;
    }
    Converter& converter = Utf8ToCp932();
    const std::size_t converted = converter.Valid() ? converter.ConvertRun(utf8, result.text) : 0;
    if (converted < utf8.size()) {
        result.failure = StrictConversion::Failure::NotInCp932;
        result.at = converted;
        result.length = Utf8SequenceLength(utf8.substr(converted));
        return result;
    }
    // The converter writes some characters CP932 lacks as look-alikes that read back as other
    // characters (the wave dash as the full-width tilde, the em dash as the horizontal bar):
    // those are missing from CP932 as well.
    if (ToUtf8(result.text) != utf8) {
        for (std::size_t at = 0; at < utf8.size();) {
            const std::string_view character = utf8.substr(at, Utf8SequenceLength(utf8.substr(at)));
            std::string bytes;
            converter.ConvertRun(character, bytes);
            if (ToUtf8(bytes) != character) {
                result.failure = StrictConversion::Failure::NotInCp932;
                result.at = at;
                result.length = character.size();
                return result;
            }
            at += character.size();
        }
    }
    return result;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && FoldAsciiCase(a) == FoldAsciiCase(b);
}

std::string FoldAsciiCase(std::string_view text) {
    std::string folded(text);
    for (std::size_t pos = 0; pos < folded.size(); pos = NextChar(folded, pos)) {
        char& c = folded[pos];
        if (CharLength(folded, pos) == 1 && c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return folded;
}

std::string_view CutToBytes(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = 0;
    while (end < text.size()) {
        const std::size_t next = NextChar(text, end);
        if (next > maxBytes) break;
        end = next;
    }
    return text.substr(0, end);
}

std::size_t FindBackslash(std::string_view text, std::size_t from) {
    // Start from the beginning so that from never lands on a trail byte by accident.
    for (std::size_t pos = 0; pos < text.size(); pos = NextChar(text, pos)) {
        if (pos >= from && text[pos] == '\\') return pos;
    }
    return std::string_view::npos;
}

std::size_t FindLastBackslash(std::string_view text) {
    std::size_t found = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size(); pos = NextChar(text, pos)) {
        if (text[pos] == '\\') found = pos;
    }
    return found;
}

std::string WindowsPathToPosix(std::string_view path) {
    std::string result(path);
    for (std::size_t pos = 0; pos < result.size(); pos = NextChar(result, pos)) {
        if (result[pos] == '\\') result[pos] = '/';
    }
    return result;
}

}  // namespace platform::cp932
