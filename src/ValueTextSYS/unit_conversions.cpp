/*
 * Converts a number scanned from raw into another unit, chosen by the type id's pair and
 * direction, then prints it with that direction's prefix and unit. Linear pairs multiply or divide
 * by one factor; the temperature pair uses offset formulas instead.
 */
#include "ValueTextSYS/unit_conversions.h"

#include <cstdio>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/number_text.h"

namespace valuetext {
namespace {

// How a converted number is shown: "<prefix><number> (<unit>)".
struct UnitText {
    const char* prefix;
    const char* unit;
};

struct UnitPair {
    double factor;    // base units in one unit
    UnitText toBase;  // text of the even id
    UnitText toUnit;  // text of the odd id
};

// In id order from 38; the temperature pair (ids 66, 67) has no factor.
constexpr UnitPair kUnitPairs[] = {
    {0.9144, {"", "m"}, {"", "yard"}},       {1.81818, {"", "m"}, {"", "間"}},
    {0.30303, {"", "m"}, {"", "尺"}},        {0.030303, {"", "m"}, {"", "寸"}},
    {3.30579, {"", "m2"}, {"", "坪"}},       {99.1736, {"", "m2"}, {"", "畝"}},
    {991.736, {"", "m2"}, {"", "反"}},       {9917.36, {"", "m2"}, {"", "町"}},
    {180.39, {"", "cc"}, {"", "合"}},        {1803.91, {"", "cc"}, {"", "升"}},
    {18.0391, {"", "L"}, {"", "斗"}},        {180.391, {"", "L"}, {"", "石"}},
    {3.75, {"", "Kg"}, {"", "貫"}},          {0.6, {"", "Kg"}, {"", "pond"}},
    {0.0, {"華氏 ", "度"}, {"摂氏 ", "度"}}, {2.54, {"", "cm"}, {"", "inch"}},
    {0.3048, {"", "m"}, {"", "feet"}},       {1.852, {"", "km"}, {"", "海里"}},
};
// Two ids per pair: 18 pairs fill the 36 ids 38 to 73.
static_assert(sizeof(kUnitPairs) / sizeof(kUnitPairs[0]) * 2 == kUnitConversionCount);

// (66 - 38) / 2 = 14, the fifteenth entry; its factor 0.0 is never used because Convert checks
// this index first.
constexpr int kTemperaturePair = (66 - kFirstUnitConversionId) / 2;

double CelsiusToFahrenheit(double celsius) { return celsius * 1.8 + 32; }
double FahrenheitToCelsius(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

double Convert(int pairIndex, bool toBase, double number) {
    if (pairIndex == kTemperaturePair) {
        // The even id 66 turns 100 into 華氏 212.000000 (度); the odd id 67 turns 212 back into 摂氏
        // 100.000000 (度).
        return toBase ? CelsiusToFahrenheit(number) : FahrenheitToCelsius(number);
    }
    const double factor = kUnitPairs[pairIndex].factor;
    // Even ids multiply, odd ids divide: id 39 with the text 0.9144 gives 1.000000 (yard).
    return toBase ? number * factor : number / factor;
}

}  // namespace

int FormatUnitConversion(int typeId, const unsigned char* raw, char* out) {
    // Ids outside 38 to 73 write nothing and return 0, which also keeps pairIndex inside
    // kUnitPairs.
    if (typeId < kFirstUnitConversionId || typeId > kLastUnitConversionId) return 0;
    const int pairIndex = (typeId - kFirstUnitConversionId) / 2;
    // e.g. id 41 gives pair 1, odd, so the number is divided by 1.81818.
    const bool toBase = (typeId - kFirstUnitConversionId) % 2 == 0;
    const double result = Convert(pairIndex, toBase, ScanDouble(raw));
    const UnitPair& pair = kUnitPairs[pairIndex];
    const UnitText& text = toBase ? pair.toBase : pair.toUnit;
    return std::snprintf(out, kOutputSize, "%s%lf (%s)", text.prefix, result, text.unit);
}

}  // namespace valuetext
