#pragma once

#include <array>
#include <utility>

#include "ValueText/ValueTextApi.h"

// Unit conversions of a number held as text: 18 pairs of a unit and its metric
// base unit. The even id of a pair converts the unit into the base unit, the
// odd id the base unit into the unit.

namespace valuetext {

inline constexpr int kFirstUnitConversionId = 38;
inline constexpr int kLastUnitConversionId = 73;
inline constexpr int kUnitConversionCount = kLastUnitConversionId - kFirstUnitConversionId + 1;

// Converts the number text at raw for the type id (38 to 73) into out.
int FormatUnitConversion(int typeId, const unsigned char* raw, char* out);

template <int TypeId>
int FormatUnitConversionOf(unsigned int /*value*/, const unsigned char* raw, char* out) {
    return FormatUnitConversion(TypeId, raw, out);
}

template <int... Offsets>
constexpr std::array<ValueFormatterSYS, sizeof...(Offsets)> MakeUnitConversionFormatters(
    std::integer_sequence<int, Offsets...>) {
    return {&FormatUnitConversionOf<kFirstUnitConversionId + Offsets>...};
}

// The formatters of ids 38 to 73, in id order.
inline constexpr auto kUnitConversionFormatters =
    MakeUnitConversionFormatters(std::make_integer_sequence<int, kUnitConversionCount>{});

}  // namespace valuetext
