#pragma once
// Calls a conversion entry the way the console does, with a type id and value from the input
// and the rest as the value's bytes (zero-padded to the bound the interface promises), and
// checks that any text written ends inside the output size and that nothing is written beyond it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "ValueText/ValueTextApi.h"
#include "fuzz_support.h"

namespace fuzz {

// Mostly ids around the library's range, sometimes any id at all.
inline int TypeIdFrom(InputReader& input, int first) {
    const std::uint32_t raw = input.Uint32();
    if (input.Flag()) return static_cast<int>(raw);
    return first - 8 + static_cast<int>(raw % (valuetext::kFormatterSlots + 16));
}

inline void CheckConversion(ValueToTextFunction entry, int firstTypeId, const std::uint8_t* data,
                            std::size_t size) {
    InputReader input(data, size);
    const int typeId = TypeIdFrom(input, firstTypeId);
    const unsigned int value = input.Uint32();
    const std::string_view bytes = input.Rest();

    std::vector<unsigned char> raw(valuetext::kRawTextBound, 0);
    std::memcpy(raw.data(), bytes.data(), std::min(bytes.size(), raw.size()));
    constexpr unsigned char kGuard = 0xA5;
    constexpr std::size_t kGuardBytes = 256;
    std::vector<char> out(valuetext::kOutputSize + kGuardBytes, static_cast<char>(kGuard));

    entry(typeId, value, raw.data(), out.data());
    // Some formatters leave the buffer as it was for an empty field (the console hands a
    // zeroed one); whatever is written ends inside the output size.
    const bool untouched =
        std::all_of(out.begin(), out.begin() + valuetext::kOutputSize,
                    [](char c) { return static_cast<unsigned char>(c) == kGuard; });
    Require(untouched || std::memchr(out.data(), '\0', valuetext::kOutputSize) != nullptr,
            "the text ends within the output size");
    for (std::size_t i = valuetext::kOutputSize; i < out.size(); ++i) {
        Require(static_cast<unsigned char>(out[i]) == kGuard, "nothing is written beyond");
    }
}

}  // namespace fuzz
