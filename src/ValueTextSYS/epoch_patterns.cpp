/*
 * Converts between epoch second counts and local date-time text, between numbers and their 64-bit
 * hexadecimal patterns, and does arithmetic on numbers held as text in 16-byte slots. Epoch input
 * is scanned as decimal or hex text and shown in local time through localtime_r; 14-digit local
 * date-times go the other way through mktime and are printed whole or as 32-bit halves, in decimal
 * or hex. Number-to-pattern conversions go through two truncating helpers that saturate instead of
 * overflowing.
 */
#include "ValueTextSYS/epoch_patterns.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/calendar.h"
#include "ValueTextSYS/number_text.h"

namespace valuetext {
namespace {

// Division by a zero slot yields the IEEE infinity or NaN that printing shows.
static_assert(std::numeric_limits<double>::is_iec559);

// Hexadecimal epoch text is read from its first 16 characters only.
constexpr std::size_t kHexEpochTextLimit = 16;

// Numbers held as text in consecutive 16-byte slots; a slot's text ends at
// the slot's end even when it has no terminator.
constexpr std::size_t kSlotSize = 16;
constexpr int kSumSlots = 32;

// 2^63 and 2^64 are exact doubles, the first values past the int64 and uint64 ranges.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

int WriteText(char* out, const char* text) { return std::snprintf(out, kOutputSize, "%s", text); }

int WriteLocalTimeOfEpoch(std::int64_t seconds, char* out) {
    // The range is checked before the cast to time_t; a failing localtime_r gives the same text.
    if (seconds < kFirstEpochSecond || seconds > kLastEpochSecond) {
        return WriteText(out, kEpochOutOfRangeText);
    }
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return WriteText(out, kEpochOutOfRangeText);
    // tm counts years from 1900 and months from 0.
    return std::snprintf(out, kOutputSize, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900,
                         local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec);
}

// Reads and checks the 14-digit local date-time and converts it; false when a
// message (or nothing, for an empty field) ends the conversion.
bool ReadLocalTimeAsEpoch(const unsigned char* raw, char* out, std::int64_t& epoch) {
    DigitField field;
    // A field that fails to read ends here; CheckDateTime then rejects impossible dates or times
    // with its message.
    if (!ReadDigitFieldInto(raw, DigitFieldWidth::DateTime, out, field)) return false;
    if (CheckDateTime(field.Year, field.Month, field.Day, field.Hour, field.Minute, field.Second,
                      out) != 0) {
        return false;
    }
    epoch = LocalDateTimeToEpoch(field.Year, field.Month, field.Day, field.Hour, field.Minute,
                                 field.Second);
    return true;
}

// The upper 32 bits; a signed epoch converts to uint64 by two's complement, so -1 gives FFFFFFFF
// in either half.
std::uint32_t HighHalf(std::uint64_t bits) { return static_cast<std::uint32_t>(bits >> 32); }
std::uint32_t LowHalf(std::uint64_t bits) { return static_cast<std::uint32_t>(bits); }

double ReadSlot(const unsigned char* raw, int slot) {
    // Slot n starts at n × 16 bytes and is read no further than its end.
    return ScanDouble(raw + slot * kSlotSize, kSlotSize);
}

// The number a "%llX" scan reads from the start of raw, within the first limit bytes.
std::uint64_t ScanHex(const unsigned char* raw, std::size_t limit = kRawTextBound) {
    const BoundedRawText text(raw, limit);
    // Base 16 accepts an optional 0x prefix; overflow gives ULLONG_MAX by strtoull's rule and text
    // with no hex digits gives 0.
    return std::strtoull(text.Text(), nullptr, 16);
}

int WriteNumber(char* out, double number) { return std::snprintf(out, kOutputSize, "%g", number); }

// The second slot of a two-slot operation is empty when its first byte is zero.
bool HasSecondOperand(const unsigned char* raw) { return raw[kSlotSize] != 0; }

}  // namespace

std::int64_t LocalDateTimeToEpoch(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime decide whether daylight saving applies; mktime also normalizes fields past
    // their ranges.
    local.tm_isdst = -1;
    const std::time_t epoch = std::mktime(&local);
    // A result outside the range comes back as -1, which callers print like any epoch, e.g.
    // FFFFFFFFFFFFFFFF in hex.
    if (epoch < kFirstEpochSecond || epoch > kLastEpochSecond) return -1;
    return static_cast<std::int64_t>(epoch);
}

std::int64_t TruncateToInt64(double number) {
    // NaN gives 0 and values past the range saturate: 1e19 gives INT64_MAX, -1e19 gives INT64_MIN,
    // while -2^63 itself converts exactly.
    if (std::isnan(number)) return 0;
    if (number >= kTwoTo63) return std::numeric_limits<std::int64_t>::max();
    if (number < -kTwoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(number);
}

std::uint64_t TruncateToUInt64Pattern(double number) {
    if (std::isnan(number)) return 0;
    // Negatives keep their two's-complement pattern: -1.9 truncates to -1, all 64 bits set.
    if (number < 0) return static_cast<std::uint64_t>(TruncateToInt64(number));
    if (number >= kTwoTo64) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(number);
}

int FormatEpochAsLocalTime(unsigned int, const unsigned char* raw, char* out) {
    const BoundedRawText text(raw);
    // strtoll reads base 10; no digits gives 0 and overflow saturates to LLONG_MIN or LLONG_MAX.
    return WriteLocalTimeOfEpoch(std::strtoll(text.Text(), nullptr, 10), out);
}

int FormatHexEpochAsLocalTime(unsigned int, const unsigned char* raw, char* out) {
    const std::uint64_t seconds = ScanHex(raw, kHexEpochTextLimit);
    // Sixteen hex digits fill 64 bits; values from 8000000000000000 up turn negative in the cast.
    return WriteLocalTimeOfEpoch(static_cast<std::int64_t>(seconds), out);
}

int FormatLocalTimeAsEpoch(unsigned int, const unsigned char* raw, char* out) {
    std::int64_t epoch = 0;
    if (!ReadLocalTimeAsEpoch(raw, out, epoch)) return 0;
    return std::snprintf(out, kOutputSize, "%lld", static_cast<long long>(epoch));
}

int FormatLocalTimeAsEpochHigh(unsigned int, const unsigned char* raw, char* out) {
    std::int64_t epoch = 0;
    if (!ReadLocalTimeAsEpoch(raw, out, epoch)) return 0;
    return std::snprintf(out, kOutputSize, "%d", static_cast<std::int32_t>(HighHalf(epoch)));
}

int FormatLocalTimeAsEpochLow(unsigned int, const unsigned char* raw, char* out) {
    std::int64_t epoch = 0;
    if (!ReadLocalTimeAsEpoch(raw, out, epoch)) return 0;
    return std::snprintf(out, kOutputSize, "%d", static_cast<std::int32_t>(LowHalf(epoch)));
}

int FormatLocalTimeAsEpochHex(unsigned int, const unsigned char* raw, char* out) {
    std::int64_t epoch = 0;
    if (!ReadLocalTimeAsEpoch(raw, out, epoch)) return 0;
    // A negative epoch prints as its 64-bit two's-complement pattern.
    return std::snprintf(out, kOutputSize, "%016llX", static_cast<unsigned long long>(epoch));
}

int FormatLocalTimeAsEpochHighHex(unsigned int, const unsigned char* raw, char* out) {
    std::int64_t epoch = 0;
    if (!ReadLocalTimeAsEpoch(raw, out, epoch)) return 0;
    return std::snprintf(out, kOutputSize, "%08X", HighHalf(epoch));
}

int FormatLocalTimeAsEpochLowHex(unsigned int, const unsigned char* raw, char* out) {
    std::int64_t epoch = 0;
    if (!ReadLocalTimeAsEpoch(raw, out, epoch)) return 0;
    return std::snprintf(out, kOutputSize, "%08X", LowHalf(epoch));
}

int FormatNumberAsInt64Hex(unsigned int, const unsigned char* raw, char* out) {
    const std::int64_t number = TruncateToInt64(ScanDouble(raw));
    // Example: -1 prints FFFFFFFFFFFFFFFF; 1e300 saturates to 7FFFFFFFFFFFFFFF.
    return std::snprintf(out, kOutputSize, "%016llX", static_cast<unsigned long long>(number));
}

int FormatNumberAsHighHex(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%08X",
                         HighHalf(TruncateToUInt64Pattern(ScanDouble(raw))));
}

int FormatNumberAsLowHex(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%08X",
                         LowHalf(TruncateToUInt64Pattern(ScanDouble(raw))));
}

int FormatHexAsInt64(unsigned int, const unsigned char* raw, char* out) {
    // The bits are reread as signed: FFFFFFFFFFFFFFFF prints -1.
    return std::snprintf(out, kOutputSize, "%lld", static_cast<long long>(ScanHex(raw)));
}

int FormatHexHighAsDecimal(unsigned int, const unsigned char* raw, char* out) {
    // Example: 100000000 has high half 1.
    return std::snprintf(out, kOutputSize, "%lld", static_cast<long long>(HighHalf(ScanHex(raw))));
}

int FormatHexLowAsDecimal(unsigned int, const unsigned char* raw, char* out) {
    return std::snprintf(out, kOutputSize, "%lld", static_cast<long long>(LowHalf(ScanHex(raw))));
}

int FormatSlotSum(unsigned int, const unsigned char* raw, char* out) {
    double sum = 0;
    // All 32 slots are read, so raw must hold 32 × 16 = 512 bytes.
    for (int slot = 0; slot < kSumSlots; ++slot) sum += ReadSlot(raw, slot);
    return WriteNumber(out, sum);
}

int FormatSlotDifference(unsigned int, const unsigned char* raw, char* out) {
    double difference = ReadSlot(raw, 0);
    // The first slot minus each of the other 31.
    for (int slot = 1; slot < kSumSlots; ++slot) difference -= ReadSlot(raw, slot);
    return WriteNumber(out, difference);
}

int FormatSlotProduct(unsigned int, const unsigned char* raw, char* out) {
    // With an empty second slot nothing is written and 0 is returned.
    if (!HasSecondOperand(raw)) return 0;
    return WriteNumber(out, ReadSlot(raw, 0) * ReadSlot(raw, 1));
}

int FormatSlotQuotient(unsigned int, const unsigned char* raw, char* out) {
    if (!HasSecondOperand(raw)) return 0;
    // A zero divisor gives inf or nan by IEEE rules, which %g prints.
    return WriteNumber(out, ReadSlot(raw, 0) / ReadSlot(raw, 1));
}

int FormatSlotPercentage(unsigned int, const unsigned char* raw, char* out) {
    if (!HasSecondOperand(raw)) return 0;
    const double quotient = ReadSlot(raw, 0) / ReadSlot(raw, 1);
    // The quotient scaled to percent: 1 and 4 print 25 (%); %% writes the literal percent sign.
    return std::snprintf(out, kOutputSize, "%g (%%)", quotient * 100);
}

}  // namespace valuetext
