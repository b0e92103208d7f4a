#pragma once

// Numbers read and written the way the Windows C library did, where `long` is
// 32 bits: strtol/strtoul with base 0 (0x hexadecimal, leading 0 octal, else
// decimal), saturating at the 32-bit limits. Plus 64-bit variants, a strict
// variant for values written into live memory, and 64-bit formatting helpers.

#include <cinttypes>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Outcome of reading a number from the start of a text.
template <typename T>
struct ParsedNumber {
    T value = 0;            // the value (0 when no digits were read)
    std::size_t end = 0;    // where reading stopped (0 when no digits were read)
    bool digits = false;    // at least one digit was read
    bool overflow = false;  // the number was out of range and saturated
    bool complete = false;  // digits were read and the whole text was used
};

// strtoul with 32-bit unsigned long: leading white space, an optional sign ('-' negates modulo
// 2^32), base 0/8/10/16 (base 16 and 0 accept "0x"); out of range gives 0xFFFFFFFF.
ParsedNumber<std::uint32_t> ParseUnsigned32(std::string_view text, int base = 0);
// strtol with 32-bit long: as ParseUnsigned32, out of range clamps to INT32_MIN or INT32_MAX.
ParsedNumber<std::int32_t> ParseSigned32(std::string_view text, int base = 0);
// 64-bit unsigned variant (strtoull): out of range gives UINT64_MAX.
ParsedNumber<std::uint64_t> ParseUnsigned64(std::string_view text, int base = 0);
// 64-bit signed variant (strtoll): out of range clamps to INT64_MIN or INT64_MAX.
ParsedNumber<std::int64_t> ParseSigned64(std::string_view text, int base = 0);

// Strict unsigned read for values written into live memory: digits are required, only white
// space may follow them, and a number out of the 32-bit range is refused. '-' negates modulo 2^32.
std::optional<std::uint32_t> ParseStrictUnsigned32(std::string_view text, int base = 0);
// Strict 64-bit unsigned read, same rules with the 64-bit range.
std::optional<std::uint64_t> ParseStrictUnsigned64(std::string_view text, int base = 0);

// printf into a std::string (no length limit).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same with the arguments of a variadic caller.
std::string FormatV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// An address of a mapped view: "0x%08" PRIXPTR (8 hexadecimal digits at least, more when needed).
std::string FormatAddress(std::uintptr_t address);
// A signed 64-bit number in decimal (Windows "%I64d").
std::string FormatDecimal64(std::int64_t value);
// An unsigned 64-bit number in decimal (Windows "%I64u").
std::string FormatUnsignedDecimal64(std::uint64_t value);
// A 64-bit number as "0x" and at least minDigits upper-case hexadecimal digits ("0x%016I64X").
std::string FormatHex64(std::uint64_t value, int minDigits = 16);

}  // namespace platform
