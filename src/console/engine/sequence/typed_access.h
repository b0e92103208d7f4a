#pragma once
// Typed values in a memory span, the way sequence statements read, write and
// compare them: bytes, 16- and 32-bit words (swapped when the memory is big
// endian), single bits and fixed-length texts, chosen by a type code. Every
// access checks that all of its bytes lie inside the span, and inside the
// memory object as a target may have shrunk it; an access during which a
// target cut the memory is an address error too. Nothing here reports to the
// user (the runner does).

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "service/type_code.h"

namespace console::sequence {

enum class AccessResult {
    Done,
    AddressError,  // the value's bytes do not all lie inside the memory
    TypeError,     // the type code names no value the runner can access
};

// A value read: a 32-bit number, or for a text type its text up to the first NUL.
struct TypedValue {
    std::uint32_t Number = 0;
    std::string Text;
};

// Number of bytes a type code accesses: 1, 2 or 4, 1 for a bit, n for text n;
// 0 for a code that is no accessible type.
std::uint32_t AccessWidth(service::TypeCode code);

// Reads the value at `offset`. Bytes and words are sign-extended to 32 bits;
// a bit reads as 0 or 1; a text of n bytes is read up to its first NUL.
AccessResult ReadTypedValue(std::span<const std::uint8_t> memory, std::uint32_t offset,
                            service::TypeCode code, bool bigEndian, TypedValue& value);

// Writes `number` (its low bits; a bit is set by exactly 1 and cleared by any
// other number) or, for a text type of n bytes, the first n bytes of `text`
// padded with NULs (no NUL after the n bytes). Nothing is written on failure.
AccessResult WriteTypedValue(std::span<std::uint8_t> memory, std::uint32_t offset,
                             service::TypeCode code, bool bigEndian, std::uint32_t number,
                             std::string_view text);

// 1 when the value at `offset` equals the expected one, 0 when it differs, -1
// when it cannot be read (`failure` then says why). Bytes and words compare
// their low 8 or 16 bits taken unsigned, so 255 matches a byte 0xFF and -1
// does not; texts compare up to their first NUL.
int CompareTypedValue(std::span<const std::uint8_t> memory, std::uint32_t offset,
                      service::TypeCode code, bool bigEndian, std::uint32_t expectedNumber,
                      std::string_view expectedText, AccessResult* failure = nullptr);

}  // namespace console::sequence
