// ValueTextSYS.so: the fixed catalogue of conversion types, ids 0 to 499.
#include <array>
#include <cstdint>
#include <cstdio>

#include "ValueText/ValueTextApi.h"
#include "ValueTextSYS/date_differences.h"
#include "ValueTextSYS/date_formatters.h"
#include "ValueTextSYS/epoch_patterns.h"
#include "ValueTextSYS/time_formatters.h"
#include "ValueTextSYS/unit_conversions.h"

namespace valuetext {
namespace {

// Copied into the caller's buffer by GetDLLVersionFunctionSYS; acceptance rests on the returned
// VersionAnswer, not on this text.
constexpr char kVersionText[] = "sys  DLL Version 1.04";

using FormatterTable = std::array<ValueFormatterSYS, kFormatterSlots>;

// Slot i serves type id i; a null slot is a type that does not exist.
constexpr FormatterTable BuildFormatterTable() {
    // Value-initialised, so every slot not assigned below stays nullptr, and ValueToTextSYS
    // answers such an id with kNoSuchTypeText.
    FormatterTable table{};
    table[0] = FormatSecondsAsClock;
    table[1] = FormatBinaryDigits;
    table[2] = FormatOctalDigits;
    table[3] = FormatFloat32;
    table[4] = FormatFloat64;
    table[5] = FormatPackedTime;
    table[6] = FormatPackedTimeSeconds;
    table[7] = FormatInt32Sum;
    table[8] = FormatInt32Difference;
    table[9] = FormatInt32Product;
    table[10] = FormatUInt32Quotient;
    table[11] = FormatUInt32Percentage;
    table[12] = FormatMilesAsKilometres;
    table[13] = FormatKilometresAsMiles;
    table[14] = FormatPackedDateTime;
    table[15] = FormatPackedDate;
    // Ids 16 and 17 share the formatters of ids 5 and 6, so each pair gives the same text for the
    // same input.
    table[16] = FormatPackedTime;
    table[17] = FormatPackedTimeSeconds;
    table[18] = FormatPackedTimeSecondsHex;
    table[19] = FormatFloat32TextBits;
    table[20] = FormatFloat64TextBits;
    table[21] = FormatTimeFieldSeconds;
    table[22] = FormatTimeFieldSecondsHex;
    table[23] = FormatDaysFromToday;
    table[24] = FormatYearsDaysFromToday;
    table[25] = FormatWeekday;
    table[26] = FormatEraDate;
    table[27] = FormatMeijiYear;
    table[28] = FormatTaishoYear;
    table[29] = FormatShowaYear;
    table[30] = FormatHeiseiYear;
    table[31] = FormatReiwaYear;
    table[32] = FormatGregorianYear;
    table[33] = FormatZodiacAnimal;
    table[34] = FormatSignedDecimal;
    table[35] = FormatHexadecimal;
    table[36] = FormatDatePlusDays;
    table[37] = FormatDateDayNumber;

    // Copies the unit-conversion formatters, in order, into the run of ids from
    // kFirstUnitConversionId. Because the table is built in a constant expression, an index past
    // its end stops compilation.
    for (int i = 0; i < kUnitConversionCount; ++i) {
        table[kFirstUnitConversionId + i] = kUnitConversionFormatters[i];
    }
    table[74] = FormatDayDifference;
    table[75] = FormatYearsDaysDifference;
    table[76] = FormatSecondDifference;
    table[77] = FormatTimeDifference;
    table[78] = FormatDayNumberDate;
    table[79] = FormatSerialDateTime;
    table[80] = FormatSerialDate;
    table[81] = FormatSerialTime;
    table[82] = FormatSerialDateTimeMillisecond;
    table[83] = FormatSerialTimeMillisecond;
    table[84] = FormatDateTimeAsSerial;
    table[85] = FormatDateAsSerial;
    table[86] = FormatTimeAsSerial;
    table[87] = FormatDateTimeMillisecondAsSerial;
    table[88] = FormatTimeMillisecondAsSerial;
    table[89] = FormatEpochAsLocalTime;
    table[90] = FormatLocalTimeAsEpoch;
    table[91] = FormatLocalTimeAsEpochHigh;
    table[92] = FormatLocalTimeAsEpochLow;
    table[93] = FormatHexEpochAsLocalTime;
    table[94] = FormatLocalTimeAsEpochHex;
    table[95] = FormatLocalTimeAsEpochHighHex;
    table[96] = FormatLocalTimeAsEpochLowHex;
    table[97] = FormatNumberAsInt64Hex;
    table[98] = FormatNumberAsHighHex;
    table[99] = FormatNumberAsLowHex;
    table[100] = FormatHexAsInt64;
    table[101] = FormatHexHighAsDecimal;
    table[102] = FormatHexLowAsDecimal;
    // Ids 103 to 106 stay empty.
    table[107] = FormatSlotSum;
    table[108] = FormatSlotDifference;
    table[109] = FormatSlotProduct;
    table[110] = FormatSlotQuotient;
    table[111] = FormatSlotPercentage;

    return table;
}

// Built at compile time, so the table is ready before any export is called, and each lookup is a
// plain array read.
constexpr FormatterTable kFormatterTable = BuildFormatterTable();

}  // namespace
}  // namespace valuetext

extern "C" {

int ValueToTextSYS(int typeId, unsigned int value, const unsigned char* raw, char* out) {
    using namespace valuetext;
    // The range test comes before the table read, so no id outside the table is used as an index.
    // Both id 500, the first ValueTextUSER id, and the empty id 104 get kNoSuchTypeText and result
    // 0.
    if (typeId < 0 || typeId >= kFormatterSlots || kFormatterTable[typeId] == nullptr) {
        std::snprintf(out, kOutputSize, "%s", kNoSuchTypeText);
        return 0;
    }
    // The formatter's result is returned unchanged; value and raw are passed as given, whichever
    // of them the formatter reads.
    return kFormatterTable[typeId](value, raw, out);
}

std::uint32_t GetDLLVersionFunctionSYS(char* buffer) {
    using namespace valuetext;
    // snprintf bounds the write to kOutputSize, so the caller's buffer must be at least that long.
    std::snprintf(buffer, kOutputSize, "%s", kVersionText);
    return VersionAnswer;
}

}  // extern "C"
