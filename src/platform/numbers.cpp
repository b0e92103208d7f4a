/*
 * Parses integers the way strtoul and strtol do and formats numbers and printf-style text into
 * strings. ScanNumber reads blanks, a sign, an optional 0x prefix and digits into a 64-bit
 * magnitude; the unsigned and signed parsers then fit that magnitude to their width and clamp on
 * overflow. Finish packs the value, end, digit flag and overflow into a ParsedNumber. The strict
 * parsers accept only a whole number followed by nothing but blanks.
 */
#include "platform/numbers.h"

#include <cstdarg>
#include <cstdio>
#include <limits>

namespace platform {
namespace {

// What a strtoul-style scan found: a magnitude (up to 64 bits), its sign and where it ended.
struct Scan {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;  // the magnitude exceeded 64 bits
    bool digits = false;
    std::size_t end = 0;
};

// The same characters isspace accepts in the C locale (space, tab, newline, vertical tab, form
// feed, carriage return), with no dependence on the current locale.
bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any base, so the digit loop stops at any character that is not a letter or
    // digit.
    return 99;
}

Scan ScanNumber(std::string_view text, int base) {
    Scan scan;
    if (base != 0 && (base < 2 || base > 36)) return scan;
    std::size_t pos = 0;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        scan.negative = text[pos] == '-';
        ++pos;
    }
    // The prefix counts only when a hex digit follows it: for "0x" alone or "0xg", only "0" is
    // read and the scan ends at the 'x'.
    const bool hexPrefix = pos + 2 < text.size() && text[pos] == '0' &&
                           (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
                           DigitValue(text[pos + 2]) < 16;
    if ((base == 0 || base == 16) && hexPrefix) {
        base = 16;
        pos += 2;
    } else if (base == 0) {
        // A leading 0 picks octal, so "010" with base 0 gives 8.
        base = (pos < text.size() && text[pos] == '0') ? 8 : 10;
    }
    const auto radix = static_cast<std::uint64_t>(base);
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // After an overflow the remaining digits are still read, so end covers the whole number while
    // the magnitude stays at its last fitting value.
    for (; pos < text.size(); ++pos) {
        const int digit = DigitValue(text[pos]);
        if (digit >= base) break;
        scan.digits = true;
        const auto value = static_cast<std::uint64_t>(digit);
        // For base 10 and digit 5, (max - 5) / 10 is 1844674407370955161, which times 10 plus 5 is
        // exactly the maximum; with digit 6 the limit is 1844674407370955160 and overflow is set.
        if (scan.magnitude > (max - value) / radix) {
            scan.overflow = true;
        } else {
            scan.magnitude = scan.magnitude * radix + value;
        }
    }
    // Without digits, end stays 0, as strtoul points back to the start of the text.
    if (scan.digits) scan.end = pos;
    return scan;
}

template <typename T>
ParsedNumber<T> Finish(const Scan& scan, std::string_view text, T value, bool overflow) {
    ParsedNumber<T> result;
    result.value = value;
    result.end = scan.end;
    result.digits = scan.digits;
    result.overflow = overflow;
    // Trailing blanks make this false, whereas Strict accepts them.
    result.complete = scan.digits && scan.end == text.size();
    return result;
}

template <typename T>
ParsedNumber<T> ParseUnsigned(std::string_view text, int base) {
    const Scan scan = ScanNumber(text, base);
    const std::uint64_t max = std::numeric_limits<T>::max();
    if (scan.overflow || scan.magnitude > max)
        return Finish<T>(scan, text, static_cast<T>(max), true);
    const T magnitude = static_cast<T>(scan.magnitude);
    // A negative number wraps as with strtoul: "-1" gives 4294967295 for 32 bits.
    return Finish<T>(scan, text, scan.negative ? static_cast<T>(T{0} - magnitude) : magnitude,
                     false);
}

template <typename T>
ParsedNumber<T> ParseSigned(std::string_view text, int base) {
    const Scan scan = ScanNumber(text, base);
    const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    if (scan.negative) {
        // One more than max is allowed for negatives: for 32 bits, 2147483648 gives -2147483648.
        if (scan.overflow || scan.magnitude > max + 1) {
            return Finish<T>(scan, text, std::numeric_limits<T>::min(), true);
        }
        // -magnitude computed in unsigned arithmetic: exact down to the minimum.
        const auto negated = static_cast<std::int64_t>(std::uint64_t{0} - scan.magnitude);
        return Finish<T>(scan, text, static_cast<T>(negated), false);
    }
    if (scan.overflow || scan.magnitude > max) {
        return Finish<T>(scan, text, std::numeric_limits<T>::max(), true);
    }
    return Finish<T>(scan, text, static_cast<T>(scan.magnitude), false);
}

template <typename T>
std::optional<T> Strict(const ParsedNumber<T>& parsed, std::string_view text) {
    // A wrapped negative such as "-1" still passes, since it carries no overflow.
    if (!parsed.digits || parsed.overflow) return std::nullopt;
    for (std::size_t pos = parsed.end; pos < text.size(); ++pos) {
        if (!IsSpace(text[pos])) return std::nullopt;
    }
    return parsed.value;
}

}  // namespace

ParsedNumber<std::uint32_t> ParseUnsigned32(std::string_view text, int base) {
    return ParseUnsigned<std::uint32_t>(text, base);
}

ParsedNumber<std::int32_t> ParseSigned32(std::string_view text, int base) {
    return ParseSigned<std::int32_t>(text, base);
}

ParsedNumber<std::uint64_t> ParseUnsigned64(std::string_view text, int base) {
    return ParseUnsigned<std::uint64_t>(text, base);
}

ParsedNumber<std::int64_t> ParseSigned64(std::string_view text, int base) {
    return ParseSigned<std::int64_t>(text, base);
}

std::optional<std::uint32_t> ParseStrictUnsigned32(std::string_view text, int base) {
    return Strict(ParseUnsigned32(text, base), text);
}

std::optional<std::uint64_t> ParseStrictUnsigned64(std::string_view text, int base) {
    return Strict(ParseUnsigned64(text, base), text);
}

std::string FormatV(const char* format, va_list arguments) {
    va_list measuring;
    // vsnprintf uses up the list it is given, so measuring needs its own copy and arguments stays
    // unused for the second call.
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text;
    if (length > 0) {
        // One more byte for the terminator vsnprintf writes, trimmed off afterwards; a length of 0
        // or an error gives an empty string.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, arguments);
        text.resize(static_cast<std::size_t>(length));
    }
    return text;
}

std::string Format(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatV(format, arguments);
    va_end(arguments);
    return text;
}

// At least eight uppercase hex digits after 0x: 255 gives 0x000000FF.
std::string FormatAddress(std::uintptr_t address) { return Format("0x%08" PRIXPTR, address); }

std::string FormatDecimal64(std::int64_t value) { return Format("%" PRId64, value); }

std::string FormatUnsignedDecimal64(std::uint64_t value) { return Format("%" PRIu64, value); }

std::string FormatHex64(std::uint64_t value, int minDigits) {
    // The asterisk takes minDigits as the field width: a value of 10 with minDigits 4 gives
    // 0x000A.
    return Format("0x%0*" PRIX64, minDigits, value);
}

}  // namespace platform
