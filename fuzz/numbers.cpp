// Number parsing on any text and base: results stay inside the text, the 32-bit and 64-bit
// readers agree where both can hold the value, and a strict read agrees with the plain one.

#include "platform/numbers.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"

namespace {

// Three rules hold for any parse: reading never passes the text's end, a read with no digits
// leaves value 0, end 0 and complete unset, and complete requires digits and an end at the text's
// length.
template <typename T>
void CheckShape(const platform::ParsedNumber<T>& parsed, std::string_view text) {
    fuzz::Require(parsed.end <= text.size(), "reading stops inside the text");
    fuzz::Require(parsed.digits || (parsed.value == 0 && parsed.end == 0 && !parsed.complete),
                  "no digits read nothing");
    fuzz::Require(!parsed.complete || (parsed.digits && parsed.end == text.size()),
                  "complete means the whole text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    constexpr int kBases[] = {0, 8, 10, 16};
    // The first byte picks one of the four bases by its remainder, for example byte 7 gives 7 % 4
    // = 3 and so base 16; the rest of the input is the text.
    const int base = kBases[input.Byte() % 4];
    const std::string_view text = input.Rest();

    const auto u32 = platform::ParseUnsigned32(text, base);
    const auto s32 = platform::ParseSigned32(text, base);
    const auto u64 = platform::ParseUnsigned64(text, base);
    const auto s64 = platform::ParseSigned64(text, base);
    CheckShape(u32, text);
    CheckShape(s32, text);
    CheckShape(u64, text);
    CheckShape(s64, text);
    // The three equalities together make all four readers stop at one place, whatever their width
    // or sign.
    fuzz::Require(u32.end == u64.end && s32.end == s64.end && u32.end == s32.end,
                  "every reader stops at the same place");
    // Only values that fit in 32 bits are compared, so 2147483648 is skipped here.
    if (!s64.overflow && s64.value >= INT32_MIN && s64.value <= INT32_MAX) {
        fuzz::Require(!s32.overflow && s32.value == s64.value, "signed readers agree");
    }

    const auto strict32 = platform::ParseStrictUnsigned32(text, base);
    if (strict32) {
        fuzz::Require(u32.digits && !u32.overflow && u32.value == *strict32,
                      "a strict 32-bit read agrees with the plain one");
    }
    const auto strict64 = platform::ParseStrictUnsigned64(text, base);
    if (strict64) {
        fuzz::Require(u64.digits && !u64.overflow && u64.value == *strict64,
                      "a strict 64-bit read agrees with the plain one");
    }
    if (strict32) fuzz::Require(strict64.has_value(), "a strict 32-bit number is a 64-bit one");

    // The formatted texts are discarded, and the hex width u32.value % 40 ranges 0 to 39.
    platform::FormatDecimal64(s64.value);
    platform::FormatUnsignedDecimal64(u64.value);
    platform::FormatHex64(u64.value, static_cast<int>(u32.value % 40));
    return 0;
}
