#pragma once
// One value of the current memory as a monitor cell shows it, and back: the
// reader turns the bytes of a row's type at its offset into the cell's text
// (decimal or hexadecimal, in the memory's byte order, through a code table or
// a conversion library), the writer puts a typed value into the memory. Every
// access first checks that the value's bytes lie wholly inside the memory;
// when they do not, the cell shows the address error and the site log gets a
// line, and nothing is touched. An access during which a target cut the memory
// counts as an address error too (see CurrentMemory::CutSinceCheck).

#include <cstdint>
#include <string>
#include <string_view>

#include "console/engine/current_memory.h"
#include "service/code_tables.h"
#include "service/type_code.h"

namespace console::monitor {

inline constexpr const char* kAddressErrorText = "ｱﾄﾞﾚｽ指定ｴﾗｰ";
// A code-table or conversion cell while the conversion display is off.
inline constexpr const char* kConversionHiddenText = "－－－－－";

// Code-table and conversion types (PB, PW, PL, PD, TB, TW, TL, TD): read-only cells whose text
// is made on every refresh.
inline bool IsConvertedType(service::TypeCode code) { return code >= 2000 && code <= 25999; }
inline bool IsBitType(service::TypeCode code) {
    return code >= service::kFirstBitType && code <= service::kLastBitType;
}
// Bytes a value of the type occupies; 0 for codes without a value form.
std::uint32_t ValueWidth(service::TypeCode code);

// Where the cells of code-table types find their tables: the application's tables, read on
// first use from the site code folder, else from the root code folder.
struct CodeTableSource {
    service::CodeConversionf* Tables = nullptr;
    std::string SiteCodeFolder;
    std::string RootCodeFolder;
};

// The text of `value` in code table `table`.
void CodeTableToString(const CodeTableSource& source, int table, std::uint32_t value,
                       std::string& text);

enum class ReadResult {
    Value,         // text and value were read
    AddressError,  // the value's bytes reach beyond the memory: the error text, value 0
    NoValueForm,   // a code without a value form: empty text, value 0
};

// Reads the value of `code` at `offset` of the memory into its cell text (radix 10 or 16) and
// its value: the signed number for B and W, the 32 bits for L, the bit for D; 0 for a text
// row, whose text is the value. Code-table and conversion rows show "－－－－－" unless
// `conversionDisplay` is 1. An address error writes a "メモリ取得 " line naming the offset to the
// site log.
ReadResult FormatMemoryValue(int radix, int conversionDisplay, CurrentMemory& memory,
                             std::uint32_t offset, service::TypeCode code,
                             const CodeTableSource& codeTables, std::string& text,
                             std::uint32_t& value);
// The same without the site-log line, for a reader that tells the log itself when an address
// error is news (the monitor's refresh reads the same rows every few hundred milliseconds).
ReadResult FormatMemoryValueUnlogged(int radix, int conversionDisplay, CurrentMemory& memory,
                                     std::uint32_t offset, service::TypeCode code,
                                     const CodeTableSource& codeTables, std::string& text,
                                     std::uint32_t& value);
// The "メモリ取得 " line of an address error at `offset`.
void LogAddressError(std::uint32_t offset);

// Writes a value of B, W, L, a bit D0 to D7 (set when `value` is exactly 1, else cleared) or a
// text C1 to C1024 (`text`, filled up with NULs to its length) at `offset`. A value that does
// not lie wholly inside the memory is dropped with a "メモリ設定 " line in the site log.
// False when nothing was written (also for types the monitor never writes).
bool WriteMemoryValue(CurrentMemory& memory, std::uint32_t offset, std::uint32_t value,
                      std::string_view text, service::TypeCode code);

// A number typed into a value cell, read as strtoul reads it in the display radix: leading
// blanks, a sign ('-' negates modulo 2^32), "0x" in radix 16, up to the first character that
// does not fit; no digits give 0.
std::uint32_t ReadTypedNumber(std::string_view text, int radix);

// The text of a typed, not yet written value in the display radix, as its cell shows it.
void FormatTypedValue(service::TypeCode code, std::uint32_t value, std::string_view currentText,
                      int radix, std::string& text);

}  // namespace console::monitor
