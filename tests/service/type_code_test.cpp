/*
 * Tests the numeric type codes and their text designators. B, W and L are 0, 1 and 2; D0 to D7 are
 * 10 to 17; C with a length of 1 to 1024 is 100 plus that length. Composite P and T codes combine
 * a prefix, a size letter, a bit and a three-digit number. The tests cover the strict designator
 * parser, the lenient page-column parser that also finds where the name starts, naming a code back
 * and row labels in decimal and hex. Anything that names no type yields -1, "W" or an empty label.
 */
#include "service/type_code.h"

#include <gtest/gtest.h>

#include <string>

namespace service {
namespace {

struct DesignatorCase {
    const char* text;
    TypeCode code;
};

TEST(ParseTypeDesignator, ReadsEveryFamily) {
    // P with B, W or L starts at 10000, 11000 or 12000 plus the number. T starts at 22000, 23000
    // or 24000. PD is 2000 plus 1000 per bit plus the number, so PD3005 = 2000 + 3000 + 5 = 5005.
    // TD starts at 13000, so TD7999 = 13000 + 7000 + 999 = 20999.
    const DesignatorCase cases[] = {
        {"B", 0},          {"xB", 0},       {"W", 1},         {",", 1},         {"L", 2},
        {"D0", 10},        {"D7", 17},      {"C", 100},       {"C1", 101},      {"C16", 116},
        {"C1024", 1124},   {"C12345", 100}, {"C1A", 102},     {"PB5", 10005},   {"PB", 10000},
        {"PB1234", 10000}, {"PBx", 10002},  {"PW012", 11012}, {"PL999", 12999}, {"PD3005", 5005},
        {"PD0005", 2005},  {"TB1", 22001},  {"TW012", 23012}, {"TL999", 24999}, {"TD7999", 20999},
        {"TD0000", 13000},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTypeDesignator(c.text), c.code) << c.text;
}

TEST(ParseTypeDesignator, RefusesWhatNamesNoType) {
    // A lone prefix or bit designator ends before its size or bit character;
    // lengths outside 1 to 1024 and bad bit digits must not yield a code of
    // another family (C9900 would otherwise be PB000, TD9005 would be PL005).
    const char* invalid[] = {"",      "b",  "xyz",   "D8",    "D",      "P",
                             "T",     "PD", "TD",    "PX001", "PD9005", "TD9005",
                             "PDx05", "C0", "C1025", "C9900", "C9999"};
    for (const char* text : invalid) EXPECT_EQ(ParseTypeDesignator(text), -1) << text;
}

TEST(MakeCompositeTypeCode, CombinesPrefixSizeBitAndNumber) {
    // Prefix 0 is P and size 0 is B: 10000 + 5.
    EXPECT_EQ(MakeCompositeTypeCode(0, 0, 0, 5), 10005);
    EXPECT_EQ(MakeCompositeTypeCode(1, 2, 0, 7), 24007);
    // P with size 4 (D) and bit 7: 2000 + 7000 + 999 = 9999.
    EXPECT_EQ(MakeCompositeTypeCode(0, 4, 7, 999), 9999);
    EXPECT_EQ(MakeCompositeTypeCode(5, 4, 1, 0), 14000);  // any non-zero prefix is T
    // Sizes other than those of the size letters, bits outside 0 to 7 and numbers outside 0 to 999
    // all give -1.
    for (int size : {-1, 3, 5}) EXPECT_EQ(MakeCompositeTypeCode(0, size, 0, 1), -1) << size;
    for (int bit : {-1, 8}) EXPECT_EQ(MakeCompositeTypeCode(0, 4, bit, 1), -1) << bit;
    for (int number : {-1, 1000}) EXPECT_EQ(MakeCompositeTypeCode(1, 1, 0, number), -1);
}

TEST(SingleCharacterParsers, AcceptOnlyTheirLetters) {
    EXPECT_EQ(ParseBitDigit('0'), 0);
    EXPECT_EQ(ParseBitDigit('7'), 7);
    EXPECT_EQ(ParseBitDigit('8'), -1);
    EXPECT_EQ(ParsePTPrefix('P'), 0);
    EXPECT_EQ(ParsePTPrefix('T'), 1);
    EXPECT_EQ(ParsePTPrefix('p'), -1);
    EXPECT_EQ(ParseSizeLetter('D'), 4);
    EXPECT_EQ(ParseSizeLetter('L'), 2);
    EXPECT_EQ(ParseSizeLetter('C'), -1);
}

struct PageCase {
    const char* rest;  // the line from the start of the type column
    TypeCode code;
    const char* name;  // what follows the name start
};

// Unlike the strict parser, an empty column or a column without a designator letter gives W, and a
// missing or bad bit digit gives D0. An invalid C or PD length still gives -1, but the name start
// is still found. Without any comma, a column with no designator keeps B.
TEST(ParsePageTypeColumn, ReadsTheLenientPageForm) {
    const PageCase cases[] = {
        {"W,Speed,5,comment\n", 1, "Speed,5,comment\n"},
        {",Speed,5\n", 1, "Speed,5\n"},  // empty column gives W
        {"xyz,Speed\n", 1, "Speed\n"},   // no designator letter: the comma
        {"D9,Flag\n", 10, "Flag\n"},     // bad bit digit gives D0
        {"D,Flag\n", 10, "Flag\n"},
        {"D5,Flag\n", 15, "Flag\n"},
        {"C16,Name,ABC\n", 116, "Name,ABC\n"},  // length counted up to the comma
        {"C1A,Name\n", 102, "Name\n"},
        {"C,Name\n", 100, "Name\n"},
        {"C9999,Name\n", -1, "Name\n"},
        {"PB5,Name\n", 10005, "Name\n"},
        {"PD3005,Name\n", 5005, "Name\n"},
        {"PD9005,Name\n", -1, "Name\n"},
        {"TW12x,Name\n", 23002, "Name\n"},
        {"PL1234,Name\n", 12000, "Name\n"},
        {"abc", 0, ""},  // nothing at all keeps B
        {"", 0, ""},
        {"L", 2, ""},
    };
    for (const auto& c : cases) {
        std::string rest = c.rest;
        PageTypeColumn column = ParsePageTypeColumn(rest);
        EXPECT_EQ(column.code, c.code) << c.rest;
        // nameStart indexes rest just past the column's comma, or its end when there is none.
        EXPECT_EQ(rest.substr(column.nameStart), c.name) << c.rest;
    }
}

// Composite numbers are printed with three digits and the D bit plus number with four. Every code
// outside the families falls back to "W".
TEST(GetTypeName, NamesEachFamilyByItsOwnDesignator) {
    const std::pair<TypeCode, const char*> cases[] = {
        {0, "B"},          {1, "W"},         {2, "L"},         {10, "D0"},       {17, "D7"},
        {116, "C16"},      {1124, "C1024"},  {10005, "PB005"}, {11012, "PW012"}, {12999, "PL999"},
        {5005, "PD3005"},  {2005, "PD0005"}, {22001, "TB001"}, {23012, "TW012"}, {24999, "TL999"},
        {20999, "TD7999"}, {3, "W"},         {100, "W"},       {-1, "W"},        {1500, "W"},
        {21500, "W"},      {18, "W"},
    };
    for (const auto& [code, name] : cases) EXPECT_EQ(GetTypeName(code), name) << code;
}

TEST(GetTypeName, RoundTripsThroughTheParser) {
    for (TypeCode code :
         {0, 2, 13, 101, 1124, 10000, 11999, 2000, 9999, 22000, 24999, 13000, 20999}) {
        EXPECT_EQ(ParseTypeDesignator(GetTypeName(code)), code) << code;
    }
}

struct LabelCase {
    TypeCode code;
    std::uint32_t offset;
    LabelStyle style;
    const char* label;
};

TEST(FormatRowLabel, FormsEachFamilyInEachRadix) {
    // HexCell prints eight uppercase hex digits and HexDumpList eight lowercase ones. Both
    // dump-list styles shorten D-family designators (PD0005 becomes PD5). 25500 is 24000 + 1500,
    // labelled TL1500.
    const LabelCase cases[] = {
        {1, 26, LabelStyle::Decimal, "W - 26"},
        {1, 26, LabelStyle::HexCell, "W - 0000001A"},
        {1, 26, LabelStyle::HexDumpList, "W - 0000001a"},
        {2005, 16, LabelStyle::HexCell, "PD0005 - 00000010"},
        {2005, 16, LabelStyle::HexDumpList, "PD5 - 00000010"},
        {2005, 16, LabelStyle::Decimal, "PD0005 - 16"},
        {13005, 1, LabelStyle::HexDumpList, "TD5 - 00000001"},
        {2002, 40, LabelStyle::DecimalDumpList, "PD2 - 40"},
        {13034, 52, LabelStyle::DecimalDumpList, "TD34 - 52"},
        {11007, 8, LabelStyle::DecimalDumpList, "PW007 - 8"},
        {116, 4, LabelStyle::Decimal, "C16 - 4"},
        {13, 0xABCDEF01, LabelStyle::HexCell, "D3 - ABCDEF01"},
        {10005, 7, LabelStyle::Decimal, "PB005 - 7"},
        {25500, 0, LabelStyle::Decimal, "TL1500 - 0"},
        {24001, 0, LabelStyle::HexCell, "TL001 - 00000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatRowLabel(c.code, c.offset, c.style), c.label);
}

TEST(FormatRowLabel, IsEmptyForCodesWithoutLabel) {
    // Gaps between families and codes past each family's end get no label.
    for (TypeCode code : {-1, 3, 9, 100, 1125, 1999, 21000, 26000}) {
        EXPECT_EQ(FormatRowLabel(code, 0, LabelStyle::Decimal), "") << code;
    }
}

}  // namespace
}  // namespace service
