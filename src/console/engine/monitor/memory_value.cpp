/*
 * Reads and writes monitor values in the current memory by type code and turns them into display
 * text. FamilyOf sorts each code into a family that sets how many bytes are read (ValueWidth) and
 * how they show: a number in the radix, one bit, a text, a code-table entry or a conversion.
 * FormatMemoryValueUnlogged checks the span with Holds, formats through FormatHeldValue and then
 * reports an address error if CutSinceCheck reports a cut. WriteMemoryValue follows the same order
 * of check, write and recheck, but stores only numbers, bits and text.
 */
#include "console/engine/monitor/memory_value.h"

#include <bit>
#include <cstdio>
#include <cstring>

#include "console/engine/conversion_binding.h"
#include "console/engine/site_log.h"
#include "platform/numbers.h"

namespace console::monitor {

namespace {

using service::TypeCode;

// Families of codes by the bytes they read and how they show them.
enum class Family {
    None,
    Byte,
    Word,
    Long,
    Bit,
    Text,
    TableByte,
    TableWord,
    TableLong,
    TableBit,
    ConvByte,
    ConvWord,
    ConvLong,
    ConvBit
};

// The bit and text tests come before the numeric ranges, so their codes never fall into a table or
// conversion range.
Family FamilyOf(TypeCode code) {
    if (code == service::kByteType) return Family::Byte;
    if (code == service::kWordType) return Family::Word;
    if (code == service::kLongType) return Family::Long;
    if (IsBitType(code)) return Family::Bit;
    if (service::IsTextType(code)) return Family::Text;
    if (code >= 2000 && code <= 9999) return Family::TableBit;
    if (code >= 10000 && code <= 10999) return Family::TableByte;
    if (code >= 11000 && code <= 11999) return Family::TableWord;
    if (code >= 12000 && code <= 12999) return Family::TableLong;
    if (code >= 13000 && code <= 20999) return Family::ConvBit;
    if (code >= 22000 && code <= 22999) return Family::ConvByte;
    if (code >= 23000 && code <= 23999) return Family::ConvWord;
    if (code >= 24000 && code <= service::kLastConversionLongType) return Family::ConvLong;
    return Family::None;
}

// memcpy reads the bytes without needing alignment; bytes are swapped only when the memory is
// flagged big endian and the host is little endian.
std::uint16_t ReadWord(const std::uint8_t* p, bool bigEndian) {
    std::uint16_t value;
    std::memcpy(&value, p, sizeof value);
    const bool swap = bigEndian && std::endian::native == std::endian::little;
    return swap ? static_cast<std::uint16_t>((value >> 8) | (value << 8)) : value;
}

std::uint32_t ReadLong(const std::uint8_t* p, bool bigEndian) {
    std::uint32_t value;
    std::memcpy(&value, p, sizeof value);
    const bool swap = bigEndian && std::endian::native == std::endian::little;
    return swap ? __builtin_bswap32(value) : value;
}

// One store of the value's width.
void WriteWord(std::uint8_t* p, std::uint16_t value, bool bigEndian) {
    if (bigEndian && std::endian::native == std::endian::little) {
        value = static_cast<std::uint16_t>((value >> 8) | (value << 8));
    }
    std::memcpy(p, &value, sizeof value);
}

void WriteLong(std::uint8_t* p, std::uint32_t value, bool bigEndian) {
    if (bigEndian && std::endian::native == std::endian::little) value = __builtin_bswap32(value);
    std::memcpy(p, &value, sizeof value);
}

void PrintDecimal(std::string& text, long long number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%lld", number);
    text.assign(buffer);
}

// Upper-case hexadecimal digits, at least `digits` of them.
void PrintHex(std::string& text, std::uint32_t number, int digits) {
    char buffer[32];
    // "%0*X" zero-pads to `digits`: 0x5 with 4 digits gives "0005", and a wider number keeps all
    // its digits.
    std::snprintf(buffer, sizeof buffer, "%0*X", digits, number);
    text.assign(buffer);
}

// B, W, L in the display radix: unsigned digits of the type's width in hexadecimal, the signed
// number in decimal.
void FormatNumber(Family family, std::uint32_t bits, int radix, std::string& text) {
    // A byte holding 0x80 arrives sign-extended as 0xFFFFFF80: hex masks it to "80", decimal gives
    // "-128". Long and every other family use the default case.
    switch (family) {
        case Family::Byte:
            radix == 16 ? PrintHex(text, bits & 0xFFu, 2)
                        : PrintDecimal(text, static_cast<std::int8_t>(bits));
            return;
        case Family::Word:
            radix == 16 ? PrintHex(text, bits & 0xFFFFu, 4)
                        : PrintDecimal(text, static_cast<std::int16_t>(bits));
            return;
        default:
            radix == 16 ? PrintHex(text, bits, 8)
                        : PrintDecimal(text, static_cast<std::int32_t>(bits));
            return;
    }
}

void ConversionToString(int id, std::uint32_t value, const std::uint8_t* raw, std::size_t bytesLeft,
                        std::string& text) {
    // The buffer is zeroed and its last byte forced to NUL, so assign stops inside the buffer
    // whatever TypeToString leaves there.
    char buffer[valuetext::kOutputSize] = {};
    console::TypeToString(id, value, raw, bytesLeft, buffer);
    buffer[sizeof buffer - 1] = '\0';
    text.assign(buffer);
}

std::uint32_t SignExtendByte(std::uint8_t byte) {
    // Sign extension through int8_t: 0x80 becomes 0xFFFFFF80, and 0x7F stays 0x0000007F.
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(byte)));
}

std::uint32_t SignExtendWord(std::uint16_t word) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(word)));
}

}  // namespace

std::uint32_t ValueWidth(TypeCode code) {
    switch (FamilyOf(code)) {
        case Family::None:
            return 0;
        case Family::Text:
            return static_cast<std::uint32_t>(service::TextTypeLength(code));
        case Family::Word:
        case Family::TableWord:
        case Family::ConvWord:
            return 2;
        case Family::Long:
        case Family::TableLong:
        case Family::ConvLong:
            return 4;
        default:
            return 1;
    }
}

void CodeTableToString(const CodeTableSource& source, int table, std::uint32_t value,
                       std::string& text) {
    // With no table set, every code-table value shows the missing-table text.
    if (source.Tables == nullptr) {
        text = service::kCodeTableMissingText;
        return;
    }
    // The path matters only for the first look-up of a table; later ones need no file test.
    bool known = false;
    // The loop stops at the first table whose number matches; a known table is looked up with an
    // empty path.
    for (int i = 0; i < source.Tables->Tables.GetCount() && !known; ++i) {
        known = source.Tables->Tables[i].TableNumber == table;
    }
    const std::string path =
        known ? std::string()
              : service::CodeTablePath(table, source.SiteCodeFolder, source.RootCodeFolder);
    text = source.Tables->GetText(table, value, path);
}

namespace {

ReadResult AddressError(std::string& text, std::uint32_t& value) {
    text = kAddressErrorText;
    value = 0;
    return ReadResult::AddressError;
}

ReadResult FormatHeldValue(int radix, int conversionDisplay, const CurrentMemory& memory,
                           std::uint32_t offset, TypeCode code, const CodeTableSource& codeTables,
                           std::string& text, std::uint32_t& value) {
    const Family family = FamilyOf(code);
    // The width is at least 1, but here it matters only for text; other families read their own
    // fixed size.
    const std::uint32_t width = std::max<std::uint32_t>(ValueWidth(code), 1);
    const std::uint8_t* p = memory.CurrentMemoryBase + offset;
    const bool bigEndian = memory.BigEndianFlag == 1;
    // Bytes from the value to the end of the usable memory; the caller has already checked the
    // span with Holds, so offset is within the size.
    const std::size_t bytesLeft = memory.UsableSize() - offset;
    const bool converted = conversionDisplay == 1;
    value = 0;
    switch (family) {
        case Family::None:
            text.clear();
            return ReadResult::NoValueForm;
        case Family::Byte:
            value = SignExtendByte(*p);
            FormatNumber(family, value, radix, text);
            break;
        case Family::Word:
            value = SignExtendWord(ReadWord(p, bigEndian));
            FormatNumber(family, value, radix, text);
            break;
        case Family::Long:
            value = ReadLong(p, bigEndian);
            FormatNumber(family, value, radix, text);
            break;
        case Family::Bit:
            // The bit number is the code's distance from kFirstBitType: kFirstBitType + 3 reads
            // bit 3 of the byte.
            value = (*p >> (code - service::kFirstBitType)) & 1u;
            PrintDecimal(text, value);
            break;
        case Family::Text: {
            const char* chars = reinterpret_cast<const char*>(p);
            text.assign(chars, strnlen(chars, width));
            break;
        }
        case Family::TableByte:
            value = SignExtendByte(*p);
            // The look-up gets the raw unsigned byte while value holds it sign-extended: for 0xFF,
            // value is 0xFFFFFFFF and table entry 255 is looked up.
            if (converted) CodeTableToString(codeTables, code - 10000, *p, text);
            break;
        case Family::TableWord: {
            const std::uint16_t word = ReadWord(p, bigEndian);
            value = SignExtendWord(word);
            if (converted) CodeTableToString(codeTables, code - 11000, word, text);
            break;
        }
        case Family::TableLong:
            value = ReadLong(p, bigEndian);
            if (converted) CodeTableToString(codeTables, code - 12000, value, text);
            break;
        case Family::TableBit:
            // Table bit codes pack bit and table number: 5123 gives (5123-2000)/1000 = 3, so bit
            // 3, and 3123 % 1000 = 123, so table 123.
            value = (*p >> ((code - 2000) / 1000)) & 1u;
            if (converted) CodeTableToString(codeTables, (code - 2000) % 1000, value, text);
            break;
        case Family::ConvByte:
            value = SignExtendByte(*p);
            if (converted) ConversionToString(code - 22000, *p, p, bytesLeft, text);
            break;
        case Family::ConvWord: {
            const std::uint16_t word = ReadWord(p, bigEndian);
            value = SignExtendWord(word);
            if (converted) ConversionToString(code - 23000, word, p, bytesLeft, text);
            break;
        }
        case Family::ConvLong:
            value = ReadLong(p, bigEndian);
            if (converted) ConversionToString(code - 24000, value, p, bytesLeft, text);
            break;
        case Family::ConvBit:
            // Conversion bit codes pack the same way above 13000: 15007 reads bit 2 and converts
            // with id 7.
            value = (*p >> ((code - 13000) / 1000)) & 1u;
            if (converted) ConversionToString((code - 13000) % 1000, value, p, bytesLeft, text);
            break;
    }
    // With conversion display off, table and conversion rows show the hidden-value text instead of
    // whatever the text held.
    if (IsConvertedType(code) && !converted) text = kConversionHiddenText;
    return ReadResult::Value;
}

// Stores only numbers, bits and text; the code-table, conversion and None families return false
// without touching memory.
bool WriteHeldValue(const CurrentMemory& memory, std::uint32_t offset, std::uint32_t value,
                    std::string_view text, TypeCode code) {
    const Family family = FamilyOf(code);
    const std::uint32_t width = std::max<std::uint32_t>(ValueWidth(code), 1);
    std::uint8_t* p = memory.CurrentMemoryBase + offset;
    const bool bigEndian = memory.BigEndianFlag == 1;
    switch (family) {
        case Family::Byte:
            *p = static_cast<std::uint8_t>(value);
            return true;
        case Family::Word:
            WriteWord(p, static_cast<std::uint16_t>(value), bigEndian);
            return true;
        case Family::Long:
            WriteLong(p, value, bigEndian);
            return true;
        case Family::Bit: {
            const auto mask = static_cast<std::uint8_t>(1u << (code - service::kFirstBitType));
            *p = value == 1 ? static_cast<std::uint8_t>(*p | mask)
                            : static_cast<std::uint8_t>(*p & ~mask);
            return true;
        }
        case Family::Text: {
            // Text is cut to the declared width and zero-filled after it: "ABC" in an 8-byte field
            // writes 3 bytes and then 5 zeros.
            const std::size_t copied = std::min<std::size_t>(text.size(), width);
            std::memcpy(p, text.data(), copied);
            std::memset(p + copied, 0, width - copied);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

void LogAddressError(std::uint32_t offset) {
    // The failing offset goes to the log as eight hexadecimal digits.
    console::WriteLog(-1, kLabelMemoryRead, "0x%08X", static_cast<unsigned>(offset));
}

ReadResult FormatMemoryValue(int radix, int conversionDisplay, CurrentMemory& memory,
                             std::uint32_t offset, TypeCode code, const CodeTableSource& codeTables,
                             std::string& text, std::uint32_t& value) {
    const ReadResult result = FormatMemoryValueUnlogged(radix, conversionDisplay, memory, offset,
                                                        code, codeTables, text, value);
    if (result == ReadResult::AddressError) LogAddressError(offset);
    return result;
}

ReadResult FormatMemoryValueUnlogged(int radix, int conversionDisplay, CurrentMemory& memory,
                                     std::uint32_t offset, TypeCode code,
                                     const CodeTableSource& codeTables, std::string& text,
                                     std::uint32_t& value) {
    const std::uint32_t width = std::max<std::uint32_t>(ValueWidth(code), 1);
    // Codes of no value form are checked as one byte, so even they get an address error past the
    // end.
    if (!memory.Holds(offset, width)) return AddressError(text, value);
    const ReadResult result =
        FormatHeldValue(radix, conversionDisplay, memory, offset, code, codeTables, text, value);
    // Bytes read while a target cut the memory may be zeros that were never in it.
    if (memory.CutSinceCheck()) return AddressError(text, value);
    return result;
}

bool WriteMemoryValue(CurrentMemory& memory, std::uint32_t offset, std::uint32_t value,
                      std::string_view text, TypeCode code) {
    const std::uint32_t width = std::max<std::uint32_t>(ValueWidth(code), 1);
    // The write happens only when Holds passes first; a span that fails it leaves memory
    // untouched.
    const bool written =
        memory.Holds(offset, width) && WriteHeldValue(memory, offset, value, text, code);
    // A value written while a target cut the memory may have landed in a page nobody reads.
    if (memory.CutSinceCheck() || !memory.Holds(offset, width)) {
        console::WriteLog(-1, kLabelMemoryWrite, "%s", "");
        return false;
    }
    return written;
}

std::uint32_t ReadTypedNumber(std::string_view text, int radix) {
    // Only the parsed value is used; the parser's other result fields are ignored.
    return platform::ParseUnsigned32(text, radix).value;
}

void FormatTypedValue(TypeCode code, std::uint32_t value, std::string_view currentText, int radix,
                      std::string& text) {
    const Family family = FamilyOf(code);
    switch (family) {
        case Family::Byte:
        case Family::Word:
        case Family::Long:
            FormatNumber(family, value, radix, text);
            return;
        case Family::Bit:
            // The writer sets the bit for exactly 1 and clears it for anything else.
            PrintDecimal(text, value == 1 ? 1 : 0);
            return;
        case Family::Text:
            // Text rows show the typed text as it stands, with no cutting to width here.
            text.assign(currentText);
            return;
        default:
            // Table, conversion and unknown codes have no typed form, so their text is emptied.
            text.clear();
            return;
    }
}

}  // namespace console::monitor
