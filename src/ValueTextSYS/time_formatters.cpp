/*
 * Implements the ValueTextSYS formatters 0 to 20, each writing at most kOutputSize bytes into out
 * and returning the snprintf result or the digit count. Binary layouts are copied out of raw with
 * memcpy, so no field needs alignment, while number texts go through the bounded scans of
 * number_text. The integer arithmetic formatters read 32-bit words through IntegerAt and print the
 * wrapped result as signed.
 */
#include "ValueTextSYS/time_formatters.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/number_text.h"

namespace valuetext {
namespace {

// Used both ways: miles are multiplied by it, kilometres divided by it.
constexpr double kKilometresPerMile = 1.609;
// Ids 7 and 8 read 32 words, so raw must hold 128 bytes.
constexpr int kSummedIntegers = 32;

template <typename T>
T ReadRaw(const unsigned char* raw, int offset = 0) {
    T number;
    // memcpy reads from any offset whatever its alignment, in host byte order.
    std::memcpy(&number, raw + offset, sizeof number);
    return number;
}

// Writes the digits of value in base 2^bitsPerDigit, most significant first,
// without leading zeros; 0 is the single digit "0", so a zero value never
// looks like a value that was not read.
int WriteDigits(unsigned int value, unsigned bitsPerDigit, char* out) {
    char reversed[33];
    int count = 0;
    // '0' + digit stays a digit character only for bitsPerDigit up to 3, as the two callers use;
    // e.g. value 10 in base 8 gives reversed 2, 1 and out "12".
    const unsigned mask = (1u << bitsPerDigit) - 1u;
    do {
        reversed[count++] = static_cast<char>('0' + (value & mask));
        value >>= bitsPerDigit;
    } while (value != 0);
    for (int i = 0; i < count; ++i) {
        out[i] = reversed[count - 1 - i];
    }
    out[count] = '\0';
    return count;
}

unsigned PackedTimeSeconds(const unsigned char* raw) {
    // Hours, minutes and seconds in bytes 0 to 2; e.g. 1, 2, 3 gives (60 + 2) * 60 + 3 = 3723.
    return (raw[0] * 60u + raw[1]) * 60u + raw[2];
}

// The 32 integers of ids 7 and 8; the arithmetic wraps modulo 2^32.
std::uint32_t IntegerAt(const unsigned char* raw, int index) {
    return ReadRaw<std::uint32_t>(raw, index * 4);
}

// The single-precision quotient of ids 10 and 11; false when the divisor is 0.
bool SingleQuotient(const unsigned char* raw, float& quotient) {
    const std::uint32_t dividend = IntegerAt(raw, 0);
    const std::uint32_t divisor = IntegerAt(raw, 1);
    if (divisor == 0) {
        return false;
    }
    // Both operands are converted to float before dividing, so the quotient is single precision;
    // e.g. 1 and 4 give 0.25.
    quotient = static_cast<float>(dividend) / static_cast<float>(divisor);
    return true;
}

int PrintSigned(char* out, std::uint32_t bits) {
    // The wrapped unsigned bits are reinterpreted as signed, so 0xFFFFFFFF prints as -1.
    return std::snprintf(out, kOutputSize, "%d", static_cast<std::int32_t>(bits));
}

}  // namespace

int FormatSecondsAsClock(unsigned int value, const unsigned char*, char* out) {
    // Hours are not folded into a day: 3725 gives 01:02:05 and 90000 gives 25:00:00.
    return std::snprintf(out, kOutputSize, "%02d:%02d:%02d", static_cast<int>(value / 3600),
                         static_cast<int>(value % 3600 / 60), static_cast<int>(value % 60));
}

int FormatBinaryDigits(unsigned int value, const unsigned char*, char* out) {
    return WriteDigits(value, 1, out);
}

int FormatOctalDigits(unsigned int value, const unsigned char*, char* out) {
    return WriteDigits(value, 3, out);
}

int FormatFloat32(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%f", static_cast<double>(ReadRaw<float>(raw)));
}

int FormatFloat64(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%lf", ReadRaw<double>(raw));
}

int FormatPackedTime(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%02d:%02d:%02d", raw[0], raw[1], raw[2]);
}

int FormatPackedTimeSeconds(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%d", static_cast<int>(PackedTimeSeconds(raw)));
}

int FormatInt32Sum(unsigned int, const unsigned char* raw, char* out) {
    std::uint32_t sum = 0;
    for (int i = 0; i < kSummedIntegers; ++i) {
        // Unsigned addition wraps modulo 2^32 instead of overflowing a signed int.
        sum += IntegerAt(raw, i);
    }
    return PrintSigned(out, sum);
}

int FormatInt32Difference(unsigned int, const unsigned char* raw, char* out) {
    std::uint32_t difference = IntegerAt(raw, 0);
    for (int i = 1; i < kSummedIntegers; ++i) {
        // The first word minus each of the other 31.
        difference -= IntegerAt(raw, i);
    }
    return PrintSigned(out, difference);
}

int FormatInt32Product(unsigned int, const unsigned char* raw, char* out) {
    const std::uint32_t multiplier = IntegerAt(raw, 1);
    if (multiplier == 0) {
        // A zero multiplier writes nothing and returns 0, as the zero divisor does for ids 10 and
        // 11.
        return 0;
    }
    return PrintSigned(out, IntegerAt(raw, 0) * multiplier);
}

int FormatUInt32Quotient(unsigned int, const unsigned char* raw, char* out) {
    float quotient = 0.0f;
    if (!SingleQuotient(raw, quotient)) {
        return 0;
    }
    return std::snprintf(out, kOutputSize, "%f", static_cast<double>(quotient));
}

int FormatUInt32Percentage(unsigned int, const unsigned char* raw, char* out) {
    float quotient = 0.0f;
    if (!SingleQuotient(raw, quotient)) {
        return 0;
    }
    // e.g. dividend 1 and divisor 4 give 25.000000 (%).
    const float percentage = quotient * 100.0f;
    return std::snprintf(out, kOutputSize, "%f (%%)", static_cast<double>(percentage));
}

int FormatMilesAsKilometres(unsigned int, const unsigned char* raw, char* out) {
    // A text with no number scans as 0, giving 0.000000 (km); the text 10 gives 16.090000 (km).
    return std::snprintf(out, kOutputSize, "%lf (km)", ScanDouble(raw) * kKilometresPerMile);
}

int FormatKilometresAsMiles(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%lf (mile)", ScanDouble(raw) / kKilometresPerMile);
}

int FormatPackedDateTime(unsigned int, const unsigned char* raw, char* out) {
    // The year is a host-order 16-bit word in bytes 0 and 1, then one byte each for month, day,
    // hour, minute and second.
    return std::snprintf(out, kOutputSize, "%04d/%02d/%02d %02d:%02d:%02d",
                         ReadRaw<std::uint16_t>(raw), raw[2], raw[3], raw[4], raw[5], raw[6]);
}

int FormatPackedDate(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%04d/%02d/%02d", ReadRaw<std::uint16_t>(raw), raw[2],
                         raw[3]);
}

int FormatPackedTimeSecondsHex(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "0x%08X", PackedTimeSeconds(raw));
}

int FormatFloat32TextBits(unsigned int, const unsigned char* raw, char* out) {
    const float number = ScanFloat(raw);
    std::uint32_t bits;
    // memcpy moves the float's bits into an integer without breaking aliasing rules; e.g. the text
    // 1 gives 0x3F800000.
    std::memcpy(&bits, &number, sizeof bits);
    return std::snprintf(out, kOutputSize, "0x%08X", bits);
}

int FormatFloat64TextBits(unsigned int, const unsigned char* raw, char* out) {
    const double number = ScanDouble(raw);
    unsigned long long bits;
    std::memcpy(&bits, &number, sizeof bits);
    return std::snprintf(out, kOutputSize, "0x%016llX", bits);
}

}  // namespace valuetext
