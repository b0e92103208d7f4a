// ValueTextUSER.so: the site catalogue of conversion types, ids 500 to 999.
#include <array>
#include <cstdint>
#include <cstdio>

#include "ValueText/ValueTextApi.h"
#include "ValueTextUSER/user_formatters.h"

namespace valuetext {
namespace {

constexpr char kVersionText[] = "user DLL Version 1.00";

using FormatterTable = std::array<ValueFormatterUSER, kFormatterSlots>;

// The result lies inside the table only because ValueToTextUSER checks the range first.
constexpr int SlotOf(int typeId) { return typeId - kUserFirstTypeId; }

// Slot i serves type id 500 + i; a null slot is a type that does not exist.
constexpr FormatterTable BuildFormatterTable() {
    // Value-initialised, so every slot not assigned below stays null.
    FormatterTable table{};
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

    return table;
}

constexpr FormatterTable kFormatterTable = BuildFormatterTable();

}  // namespace
}  // namespace valuetext

extern "C" {

// The scalar value is not passed on; each USER formatter gets only raw and out.
int ValueToTextUSER(int typeId, unsigned int, const unsigned char* raw, char* out) {
    using namespace valuetext;
    const bool inRange = typeId >= kUserFirstTypeId && typeId < kUserFirstTypeId + kFormatterSlots;
    // An out-of-range id is refused before SlotOf is used, so kFormatterTable is never indexed
    // outside its slots; e.g. 503 gives slot 3.
    const int slot = inRange ? SlotOf(typeId) : 0;
    if (!inRange || kFormatterTable[slot] == nullptr) {
        // An unknown id still gets a text, kNoSuchTypeText, but the call returns 0.
        std::snprintf(out, kOutputSize, "%s", kNoSuchTypeText);
        return 0;
    }
    return kFormatterTable[slot](raw, out);
}

std::uint32_t GetDLLVersionFunctionUSER(char* buffer) {
    using namespace valuetext;
    // The version text goes into the caller's buffer, limited to kOutputSize bytes.
    std::snprintf(buffer, kOutputSize, "%s", kVersionText);
    return VersionAnswer;
}

}  // extern "C"
