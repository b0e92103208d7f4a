#pragma once
// Data types of the values the console reads from and writes into shared
// memories. A type is held as one integer, the type code; a designator text
// such as W, D3, C16, PB012 or TL105 names it in page files and sequences.
//
// Code families (t: table or conversion number 0 to 999, b: bit number 0 to 7):
//   B 0, W 1, L 2, blank monitor row 3, D b 10 + b, C n 100 + n (n 1 to 1024),
//   PB/PW/PL t 10000/11000/12000 + t, PD b t (b + 2) * 1000 + t,
//   TB/TW/TL t 22000/23000/24000 + t, TD b t (b + 13) * 1000 + t, invalid -1.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace service {

using TypeCode = std::int32_t;

inline constexpr TypeCode kInvalidType = -1;
inline constexpr TypeCode kByteType = 0;
inline constexpr TypeCode kWordType = 1;
inline constexpr TypeCode kLongType = 2;
inline constexpr TypeCode kBlankType = 3;
inline constexpr TypeCode kFirstBitType = 10;
inline constexpr TypeCode kLastBitType = 17;
// A bare C (no usable length) yields this code, which is no text type.
inline constexpr TypeCode kTextTypeBase = 100;
inline constexpr TypeCode kFirstTextType = 101;
inline constexpr TypeCode kLastTextType = 1124;
inline constexpr int kMaxTextLength = 1024;

// Code families of composite types; a code is base + table number (0 to 999).
inline constexpr TypeCode kCodeTableByteBase = 10000;   // PB
inline constexpr TypeCode kCodeTableWordBase = 11000;   // PW
inline constexpr TypeCode kCodeTableLongBase = 12000;   // PL
inline constexpr TypeCode kCodeTableBitBase = 2000;     // PD: + bit * 1000
inline constexpr TypeCode kConversionByteBase = 22000;  // TB
inline constexpr TypeCode kConversionWordBase = 23000;  // TW
inline constexpr TypeCode kConversionLongBase = 24000;  // TL
inline constexpr TypeCode kConversionBitBase = 13000;   // TD: + bit * 1000
// Value readers accept TL codes up to this one, although no parser makes them.
inline constexpr TypeCode kLastConversionLongType = 25999;

inline bool IsTextType(TypeCode code) { return code >= kFirstTextType && code <= kLastTextType; }
// Length in bytes of a text type's value (1 to 1024); 0 for any other code.
inline int TextTypeLength(TypeCode code) { return IsTextType(code) ? code - kTextTypeBase : 0; }

// '0' to '7' give 0 to 7; anything else -1.
int ParseBitDigit(char c);
// 'P' (code table) gives 0, 'T' (conversion type) gives 1; anything else -1.
int ParsePTPrefix(char c);
// 'B' 0, 'W' 1, 'L' 2, 'D' 4; anything else -1.
int ParseSizeLetter(char c);
// The code of a P (prefix 0) or T (any other prefix) designator. Size 0 to 2
// and 4 (bit) are valid; any other size, a bit outside 0 to 7 for size 4, or a
// number outside 0 to 999 gives -1.
TypeCode MakeCompositeTypeCode(int prefix, int size, int bit, int number);

// The code of a designator such as "W", "D3", "C16", "PD3005"; -1 when it is
// not recognised. Leading characters that are no designator letter are skipped.
TypeCode ParseTypeDesignator(std::string_view text);

// The type column of a setting-definition page line, read the lenient way the
// page loader reads it: an empty column gives W, a D without a valid bit digit
// gives D0, and lengths and numbers are counted up to the next comma.
struct PageTypeColumn {
    TypeCode code = kByteType;
    // Index in the text where the name column begins (after the first comma
    // that follows the designator); the text's size when there is none.
    std::size_t nameStart = 0;
};
// `restOfLine` begins at the first character of the type column and runs to
// the end of the line as read.
PageTypeColumn ParsePageTypeColumn(std::string_view restOfLine);

// The designator of a code ("B", "D3", "C16", "PB005", "PD3005", "TW012");
// "W" for codes that name no type.
std::string GetTypeName(TypeCode code);

// Radix forms of a row label: decimal and hexadecimal in a monitor cell, decimal and
// hexadecimal in the dump list (short bit forms "PD5", hexadecimal in lower case).
enum class LabelStyle { Decimal, HexCell, DecimalDumpList, HexDumpList };
// The label of a monitor row at `offset`, e.g. "W - 26", "PD0005 - 00000010";
// empty for codes without a label form (blank rows, invalid codes).
std::string FormatRowLabel(TypeCode code, std::uint32_t offset, LabelStyle style);

}  // namespace service
