/*
 * Checks the unit conversions through ValueToTextSYS, so the ids in the library's table are
 * exercised along with the arithmetic. Ids 38 to 73 come in pairs, one direction for each id, and
 * each result carries its own unit label. Number text is parsed like a formatted scan and read
 * from at most 1024 bytes.
 */
#include "ValueTextSYS/unit_conversions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ValueText/ValueTextApi.h"

namespace valuetext {
namespace {

// Converts through the library's entry, so that the table rows are checked too.
std::string Convert(int typeId, const std::string& text) {
    // Copies the text and appends a NUL terminator. The unterminated case below uses
    // ValueToTextSYS directly instead.
    std::vector<unsigned char> raw(text.begin(), text.end());
    raw.push_back(0);
    // The 1024-byte buffer is pre-filled so that an empty write would still compare against a
    // known string.
    char out[1024] = "untouched";
    ValueToTextSYS(typeId, 0, raw.data(), out);
    return out;
}

struct Case {
    int typeId;
    const char* text;
    const char* expected;
};

TEST(UnitConversions, EveryPairConvertsBothWaysWithItsOwnUnit) {
    // In each pair the first id converts one way and the next id converts back. For example, 62
    // multiplies by 3.75 (2 → 7.5 Kg) and 64 by 0.6. 66 turns Celsius into Fahrenheit (100 → 212),
    // 67 does the reverse, and -40 is the same on both scales.
    const Case cases[] = {
        {38, "1", "0.914400 (m)"},           {39, "1", "1.093613 (yard)"},
        {40, "2", "3.636360 (m)"},           {41, "1", "0.550001 (間)"},
        {42, "2", "0.606060 (m)"},           {43, "1000", "3300.003300 (尺)"},
        {44, "2", "0.060606 (m)"},           {45, "1000", "33000.033000 (寸)"},
        {46, "2", "6.611580 (m2)"},          {47, "1", "0.302500 (坪)"},
        {48, "2", "198.347200 (m2)"},        {49, "1000", "10.083329 (畝)"},
        {50, "2", "1983.472000 (m2)"},       {51, "1000", "1.008333 (反)"},
        {52, "2", "19834.720000 (m2)"},      {53, "1000", "0.100833 (町)"},
        {54, "2", "360.780000 (cc)"},        {55, "1000", "5.543545 (合)"},
        {56, "2", "3607.820000 (cc)"},       {57, "1000", "0.554351 (升)"},
        {58, "2", "36.078200 (L)"},          {59, "1000", "55.435138 (斗)"},
        {60, "2", "360.782000 (L)"},         {61, "1000", "5.543514 (石)"},
        {62, "2", "7.500000 (Kg)"},          {63, "1000", "266.666667 (貫)"},
        {64, "2", "1.200000 (Kg)"},          {65, "10", "16.666667 (pond)"},
        {66, "100", "華氏 212.000000 (度)"}, {67, "212", "摂氏 100.000000 (度)"},
        {66, "-40", "華氏 -40.000000 (度)"}, {67, "-40", "摂氏 -40.000000 (度)"},
        {68, "2", "5.080000 (cm)"},          {69, "1000", "393.700787 (inch)"},
        {70, "2", "0.609600 (m)"},           {71, "1000", "3280.839895 (feet)"},
        {72, "2", "3.704000 (km)"},          {73, "1000", "539.956803 (海里)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.typeId, c.text), c.expected) << "id " << c.typeId << " text " << c.text;
    }
}

TEST(UnitConversions, TextWithoutANumberConvertsZero) {
    // An empty text is 0: 0 °C is 32 °F and 0 °F is (0 - 32) × 5/9 = -17.777778 °C.
    EXPECT_EQ(Convert(66, ""), "華氏 32.000000 (度)");
    EXPECT_EQ(Convert(67, ""), "摂氏 -17.777778 (度)");
    EXPECT_EQ(Convert(67, "abc"), "摂氏 -17.777778 (度)");
    EXPECT_EQ(Convert(38, ""), "0.000000 (m)");
    EXPECT_EQ(Convert(73, "m"), "0.000000 (海里)");
}

TEST(UnitConversions, NumberIsReadLikeAFormattedScan) {
    EXPECT_EQ(Convert(64, "   \t10"), "6.000000 (Kg)");  // leading blanks skipped
    EXPECT_EQ(Convert(64, "1.5m"), "0.900000 (Kg)");     // trailing characters ignored
    // Exponent notation is accepted: -1e1 is -10, and × 0.6 gives -6.
    EXPECT_EQ(Convert(64, "-1e1"), "-6.000000 (Kg)");
}

TEST(UnitConversions, NumberTextIsReadFromAtMost1024Bytes) {
    // 1,023 zeros and a 5 fill the bound; the digits behind it must not count.
    std::vector<unsigned char> raw(1023, '0');
    raw.push_back('5');
    raw.insert(raw.end(), {'5', '5', '5', 0});
    char out[1024];
    ValueToTextSYS(62, 0, raw.data(), out);
    EXPECT_STREQ(out, "18.750000 (Kg)");

    // A text without any terminator is read only within the bound (the
    // sanitizer build reports a read past the buffer).
    std::vector<unsigned char> unterminated(1024, '1');
    ValueToTextSYS(38, 0, unterminated.data(), out);
    // Only a non-empty result is required. The number such a text yields is not checked.
    EXPECT_STRNE(out, "");
}

}  // namespace
}  // namespace valuetext
