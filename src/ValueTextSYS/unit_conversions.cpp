#include "ValueTextSYS/unit_conversions.h"

#include <cstdio>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/number_text.h"

namespace valuetext {
namespace {

struct UnitPair {
    double factor;       // base units in one unit
    const char* toBase;  // format of the even id
    const char* toUnit;  // format of the odd id
};

// In id order from 38; the temperature pair (ids 66, 67) has no factor.
constexpr UnitPair kUnitPairs[] = {
    {0.9144, "%lf (m)", "%lf (yard)"},       {1.81818, "%lf (m)", "%lf (間)"},
    {0.30303, "%lf (m)", "%lf (尺)"},        {0.030303, "%lf (m)", "%lf (寸)"},
    {3.30579, "%lf (m2)", "%lf (坪)"},       {99.1736, "%lf (m2)", "%lf (畝)"},
    {991.736, "%lf (m2)", "%lf (反)"},       {9917.36, "%lf (m2)", "%lf (町)"},
    {180.39, "%lf (cc)", "%lf (合)"},        {1803.91, "%lf (cc)", "%lf (升)"},
    {18.0391, "%lf (L)", "%lf (斗)"},        {180.391, "%lf (L)", "%lf (石)"},
    {3.75, "%lf (Kg)", "%lf (貫)"},          {0.6, "%lf (Kg)", "%lf (pond)"},
    {0.0, "華氏 %lf (度)", "摂氏 %lf (度)"}, {2.54, "%lf (cm)", "%lf (inch)"},
    {0.3048, "%lf (m)", "%lf (feet)"},       {1.852, "%lf (km)", "%lf (海里)"},
};
static_assert(sizeof(kUnitPairs) / sizeof(kUnitPairs[0]) * 2 == kUnitConversionCount);

constexpr int kTemperaturePair = (66 - kFirstUnitConversionId) / 2;

double CelsiusToFahrenheit(double celsius) { return celsius * 1.8 + 32; }
double FahrenheitToCelsius(double fahrenheit) { return (fahrenheit - 32) * 5 / 9; }

double Convert(int pairIndex, bool toBase, double number) {
    if (pairIndex == kTemperaturePair) {
        return toBase ? CelsiusToFahrenheit(number) : FahrenheitToCelsius(number);
    }
    const double factor = kUnitPairs[pairIndex].factor;
    return toBase ? number * factor : number / factor;
}

}  // namespace

int FormatUnitConversion(int typeId, const unsigned char* raw, char* out) {
    if (typeId < kFirstUnitConversionId || typeId > kLastUnitConversionId) return 0;
    const int pairIndex = (typeId - kFirstUnitConversionId) / 2;
    const bool toBase = (typeId - kFirstUnitConversionId) % 2 == 0;
    const double result = Convert(pairIndex, toBase, ScanDouble(raw));
    const UnitPair& pair = kUnitPairs[pairIndex];
    return std::snprintf(out, kOutputSize, toBase ? pair.toBase : pair.toUnit, result);
}

}  // namespace valuetext
