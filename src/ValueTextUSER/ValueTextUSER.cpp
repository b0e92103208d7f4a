// ValueTextUSER.so: the site catalogue of conversion types, ids 500 to 999.
#include <array>
#include <cstdint>
#include <cstdio>

#include "ValueText/ValueTextApi.h"
// Headers of the formatters of ids 500-507 and 600-602:
#include "ValueTextUSER/user_formatters.h"
// (end of those headers)

namespace valuetext {
namespace {

constexpr char kVersionText[] = "user DLL Version 1.00";

using FormatterTable = std::array<ValueFormatterUSER, kFormatterSlots>;

constexpr int SlotOf(int typeId) { return typeId - kUserFirstTypeId; }

// Slot i serves type id 500 + i; a null slot is a type that does not exist.
constexpr FormatterTable BuildFormatterTable() {
    FormatterTable table{};

    // ---- Rows of ids 500-507 and 600-602 -------------------------------------
    // One row per type, e.g. table[SlotOf(500)] = SomeFormatter;
    table[SlotOf(500)] = FormatUserPackedDateTime;
    table[SlotOf(501)] = FormatUserPackedDate;
    table[SlotOf(502)] = FormatUserPackedTime;
    table[SlotOf(503)] = FormatUserPackedTimeSeconds;
    table[SlotOf(504)] = FormatPastPresentFuture;
    table[SlotOf(505)] = FormatFirmName;
    table[SlotOf(506)] = FormatHexDigitCode;
    table[SlotOf(507)] = FormatDecimalDigitCode;
    table[SlotOf(600)] = FormatWordDateTime;
    table[SlotOf(601)] = FormatWordDate;
    table[SlotOf(602)] = FormatWordTime;
    // ---- End of the rows of ids 500-507 and 600-602 --------------------------

    return table;
}

constexpr FormatterTable kFormatterTable = BuildFormatterTable();

}  // namespace
}  // namespace valuetext

extern "C" {

int ValueToTextUSER(int typeId, unsigned int, const unsigned char* raw, char* out) {
    using namespace valuetext;
    const bool inRange = typeId >= kUserFirstTypeId && typeId < kUserFirstTypeId + kFormatterSlots;
    const int slot = inRange ? SlotOf(typeId) : 0;
    if (!inRange || kFormatterTable[slot] == nullptr) {
        std::snprintf(out, kOutputSize, "%s", kNoSuchTypeText);
        return 0;
    }
    return kFormatterTable[slot](raw, out);
}

std::uint32_t GetDLLVersionFunctionUSER(char* buffer) {
    using namespace valuetext;
    std::snprintf(buffer, kOutputSize, "%s", kVersionText);
    return VersionAnswer;
}

}  // extern "C"
