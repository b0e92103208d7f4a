#pragma once

#include <cstdint>

// Epoch seconds shown as local date and time and local date-times turned into
// epoch seconds (in the machine's time zone), 64-bit integers shown whole or
// by halves in decimal or hexadecimal, and arithmetic over numbers held as
// text in 16-byte slots.

namespace valuetext {

// The epoch seconds the local-time conversions accept: 1970-01-01 00:00:00
// UTC to 3001-01-01 07:59:59 UTC.
inline constexpr std::int64_t kFirstEpochSecond = 0;
inline constexpr std::int64_t kLastEpochSecond = 32535244799LL;

// Written for epoch seconds outside that range: every field is -1.
inline constexpr char kEpochOutOfRangeText[] = "1899/00/-1 -1:-1:-1";

// The epoch seconds of a local date-time (hours above 23 carry into the
// following days), or -1 when it lies outside the accepted range.
std::int64_t LocalDateTimeToEpoch(int year, int month, int day, int hour, int minute, int second);

// A floating-point number truncated toward zero to a signed 64-bit integer;
// values beyond its range saturate and NaN gives 0.
std::int64_t TruncateToInt64(double number);

// The same to an unsigned 64-bit integer for numbers from 0 on; a negative
// number keeps the two's complement pattern of its signed truncation.
std::uint64_t TruncateToUInt64Pattern(double number);

// Formatters, ValueFormatterSYS signature; the scalar value is not used.
int FormatEpochAsLocalTime(unsigned int value, const unsigned char* raw, char* out);      // 89
int FormatLocalTimeAsEpoch(unsigned int value, const unsigned char* raw, char* out);      // 90
int FormatLocalTimeAsEpochHigh(unsigned int value, const unsigned char* raw, char* out);  // 91
int FormatLocalTimeAsEpochLow(unsigned int value, const unsigned char* raw, char* out);   // 92
int FormatHexEpochAsLocalTime(unsigned int value, const unsigned char* raw, char* out);   // 93
int FormatLocalTimeAsEpochHex(unsigned int value, const unsigned char* raw, char* out);   // 94
int FormatLocalTimeAsEpochHighHex(unsigned int value, const unsigned char* raw,
                                  char* out);  // 95
int FormatLocalTimeAsEpochLowHex(unsigned int value, const unsigned char* raw,
                                 char* out);                                          // 96
int FormatNumberAsInt64Hex(unsigned int value, const unsigned char* raw, char* out);  // 97
int FormatNumberAsHighHex(unsigned int value, const unsigned char* raw, char* out);   // 98
int FormatNumberAsLowHex(unsigned int value, const unsigned char* raw, char* out);    // 99
int FormatHexAsInt64(unsigned int value, const unsigned char* raw, char* out);        // 100
int FormatHexHighAsDecimal(unsigned int value, const unsigned char* raw, char* out);  // 101
int FormatHexLowAsDecimal(unsigned int value, const unsigned char* raw, char* out);   // 102
int FormatSlotSum(unsigned int value, const unsigned char* raw, char* out);           // 107
int FormatSlotDifference(unsigned int value, const unsigned char* raw, char* out);    // 108
int FormatSlotProduct(unsigned int value, const unsigned char* raw, char* out);       // 109
int FormatSlotQuotient(unsigned int value, const unsigned char* raw, char* out);      // 110
int FormatSlotPercentage(unsigned int value, const unsigned char* raw, char* out);    // 111

}  // namespace valuetext
