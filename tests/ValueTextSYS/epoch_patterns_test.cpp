/*
 * Checks the epoch-second, bit-pattern and slot-arithmetic conversions behind type ids 89 to 111
 * through ValueToTextSYS. Convert pads a text with zeros, while ConvertRaw passes a field exactly
 * as built, so tests control where the field ends. Slots lays out the 16-byte number slots that
 * the arithmetic ids read. The EpochTimes fixture sets the Tokyo zone before each local-time row.
 */
#include "ValueTextSYS/epoch_patterns.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "ValueText/ValueTextApi.h"

namespace {

constexpr char kUntouched[] = "untouched";

// Converts through the library's entry, so that the table rows are checked too.
std::string ConvertRaw(int typeId, const std::vector<unsigned char>& raw) {
    char out[1024] = "untouched";
    ValueToTextSYS(typeId, 0, raw.data(), out);
    return out;
}

std::string Convert(int typeId, const std::string& text) {
    std::vector<unsigned char> raw(text.begin(), text.end());
    raw.resize(raw.size() + 32, 0);
    return ConvertRaw(typeId, raw);
}

// Number texts in consecutive 16-byte slots; a text of 16 characters fills
// its slot without a terminator.
std::vector<unsigned char> Slots(const std::vector<std::string>& texts, int slotCount) {
    std::vector<unsigned char> raw(static_cast<std::size_t>(slotCount) * 16, 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = 0; j < texts[i].size() && j < 16; ++j) {
            raw[i * 16 + j] = static_cast<unsigned char>(texts[i][j]);
        }
    }
    return raw;
}

struct Case {
    int typeId;
    const char* text;
    const char* expected;
};

// The local-time conversions run nine hours east of UTC.
class EpochTimes : public ::testing::Test {
  protected:
    // tzset makes the changed TZ take effect for the local-time conversions in this process.
    void SetUp() override {
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
    }

    static void ExpectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            EXPECT_EQ(Convert(c.typeId, c.text), c.expected)
                << "id " << c.typeId << " text " << c.text;
        }
    }
};

// Id 89 reads decimal seconds and id 93 hexadecimal; text without a number counts as 0, which is
// 09:00 local time. Seconds below 0, or from 32535244800 (3001-01-01 17:00 local) on, give the
// fixed out-of-range pattern.
TEST_F(EpochTimes, EpochSecondsAsLocalDateAndTime) {
    ExpectCases({
        {89, "0", "1970/01/01 09:00:00"},
        {89, "no number", "1970/01/01 09:00:00"},
        {89, " 1700000000", "2023/11/15 07:13:20"},
        {89, "32535244799", "3001/01/01 16:59:59"},
        {89, "-1", "1899/00/-1 -1:-1:-1"},
        {89, "32535244800", "1899/00/-1 -1:-1:-1"},
        {89, "99999999999999999999999", "1899/00/-1 -1:-1:-1"},
        {93, "5F5E100", "1973/03/03 18:46:40"},
        {93, "0x3c", "1970/01/01 09:01:00"},
        {93, "", "1970/01/01 09:00:00"},
        // Only the first 16 characters count.
        {93, "00000000000000011", "1970/01/01 09:00:01"},
        {93, "FFFFFFFFFFFFFFFF", "1899/00/-1 -1:-1:-1"},
        {93, "793F80F00", "1899/00/-1 -1:-1:-1"},
    });
}

// Id 90 prints the epoch seconds of a local date-time. Ids 91 and 92 print its upper and its
// signed lower 32 bits, and ids 94 to 96 print the whole value and each half in hex. 32535183599
// is 0x7933F80EF: the upper half is 7 and the lower half 0x933F80EF, which is -1824554769 as
// signed. Local midnight of 1970-01-01 lies before the epoch and shows -1, all ones in hex.
TEST_F(EpochTimes, LocalDateTimesAsEpochSeconds) {
    ExpectCases({
        {90, "19700101090000", "0"},
        {90, "19700101000000", "-1"},
        {90, "30001231235959", "32535183599"},
        {90, "20240101990000", "1704391200"},  // hours up to 99 carry into the next days
        {90, "30001231990000", "-1"},          // ... and past the last epoch second
        {91, "30001231235959", "7"},
        {92, "30001231235959", "-1824554769"},
        {94, "30001231235959", "00000007933F80EF"},
        {95, "30001231235959", "00000007"},
        {96, "30001231235959", "933F80EF"},
        {94, "19700101000000", "FFFFFFFFFFFFFFFF"},
        {94, "19700101090000", "0000000000000000"},
        {91, "19700101000000", "-1"},
        {95, "19700101000000", "FFFFFFFF"},
        // The upper half turns 1 at 2^32 seconds (2106-02-07 06:28:16 UTC).
        {91, "21060207152815", "0"},
        {92, "21060207152815", "-1"},
        {96, "21060207152815", "FFFFFFFF"},
        {91, "21060207152816", "1"},
        {95, "21060207152816", "00000001"},
        {92, "21060207152816", "0"},
    });
}

// The day range depends on both month and year: February 2024 allows 1 to 29.
TEST_F(EpochTimes, LocalDateTimeFieldMessages) {
    ExpectCases({
        {90, "", kUntouched},
        {96, "", kUntouched},
        {90, "2024010112000", "YYYYMMDDHHMMSS 14文字で指定してください"},
        {94, "2024-101120000", "YYYYMMDDHHMMSS 14文字で指定してください"},
        {91, "30010101000000", "年は0～3000の範囲で入力して下さい"},
        {92, "20241301000000", "月は1～12の範囲で入力して下さい"},
        {95, "20240230000000", "2024年2月の日にちは1～29の範囲で入力して下さい"},
        {90, "20240101006000", "分は0～59の範囲で入力して下さい"},
        {96, "20240101000060", "秒は0～59の範囲で入力して下さい"},
    });
}

// Id 97 truncates the number toward zero into a signed 64-bit value and prints its 16 hex digits;
// ids 98 and 99 print the upper and lower 32 bits. For 98 and 99, a value above the signed range
// but inside the unsigned range converts as unsigned. Only beyond the unsigned range do both
// halves saturate to all ones.
TEST(BitPatterns, FloatingPointTextTruncatedTo64Bits) {
    const Case cases[] = {
        {97, "-1", "FFFFFFFFFFFFFFFF"},
        {97, "255.9", "00000000000000FF"},
        {97, "-255.9", "FFFFFFFFFFFFFF01"},
        {97, "", "0000000000000000"},
        // Beyond the signed range: saturated, never undefined.
        {97, "1e19", "7FFFFFFFFFFFFFFF"},
        {97, "-1e19", "8000000000000000"},
        {97, "inf", "7FFFFFFFFFFFFFFF"},
        {97, "nan", "0000000000000000"},
        {98, "4294967296", "00000001"},
        {99, "4294967296", "00000000"},
        {98, "1.8e19", "F9CCD8A1"},  // above the signed range, inside the unsigned one
        {99, "1.8e19", "C5080000"},
        {98, "1e20", "FFFFFFFF"},
        {99, "1e20", "FFFFFFFF"},
        {98, "-1", "FFFFFFFF"},  // negatives keep the pattern id 97 shows
        {99, "-2", "FFFFFFFE"},
        {99, "-1e300", "00000000"},
        {98, "nan", "00000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.typeId, c.text), c.expected) << "id " << c.typeId << " text " << c.text;
    }
}

// Id 100 prints the hex text's 64 bits as a signed decimal, and ids 101 and 102 print the upper
// and lower 32 bits unsigned. A 0x prefix and leading spaces are accepted, text without digits
// gives 0, and -1 reads as all ones.
TEST(BitPatterns, HexadecimalTextAsDecimal) {
    const Case cases[] = {
        {100, "FFFFFFFFFFFFFFFF", "-1"},
        {100, "123456789ABCDEF0", "1311768467463790320"},
        {101, "123456789ABCDEF0", "305419896"},
        {102, "123456789ABCDEF0", "2596069104"},
        {101, "FFFFFFFFFFFFFFFF", "4294967295"},
        {100, "0x10", "16"},
        {100, "  7fffffffffffffff", "9223372036854775807"},
        {100, "zz", "0"},
        {102, "-1", "4294967295"},
        {100, "1FFFFFFFFFFFFFFFF", "-1"},  // more than 16 digits saturate
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Convert(c.typeId, c.text), c.expected) << "id " << c.typeId << " text " << c.text;
    }
}

// The field is 1023 zero digits followed by FFF. Reading stops after 1024 bytes, so only the first
// F counts and the result is 15.
TEST(BitPatterns, HexadecimalTextIsReadFromAtMost1024Bytes) {
    std::vector<unsigned char> raw(1023, '0');
    raw.insert(raw.end(), {'F', 'F', 'F', 0});
    EXPECT_EQ(ConvertRaw(100, raw), "15");
}

// Id 107 adds all 32 slots, and id 108 subtracts slots 1 to 31 from slot 0, so 100 - 31 = 69. Slot
// texts may hold fractions, signs, leading spaces and exponents.
TEST(SlotArithmetic, SumsAndDifferencesOf32Slots) {
    EXPECT_EQ(ConvertRaw(107, Slots(std::vector<std::string>(32, "1"), 32)), "32");
    std::vector<std::string> hundredThenOnes(32, "1");
    hundredThenOnes[0] = "100";
    EXPECT_EQ(ConvertRaw(108, Slots(hundredThenOnes, 32)), "69");
    EXPECT_EQ(ConvertRaw(107, Slots({"0.5", "-2", " 1e3"}, 32)), "998.5");
    EXPECT_EQ(ConvertRaw(107, Slots({}, 32)), "0");
}

// 5 + 0 + 0 + 7 = 12: an empty slot and a slot holding abc each add nothing.
TEST(SlotArithmetic, ASlotWithoutANumberCountsZero) {
    EXPECT_EQ(ConvertRaw(107, Slots({"5", "", "abc", "7"}, 32)), "12");
    EXPECT_EQ(ConvertRaw(108, Slots({"100", "", "1", "x"}, 32)), "99");
}

TEST(SlotArithmetic, AFullSlotEndsAtItsOwnEnd) {
    // Sixteen characters without a terminator must not run on into slot 1.
    EXPECT_EQ(ConvertRaw(107, Slots({"0000000000000002", "3"}, 32)), "5");
    // With a field of only two slots, id 109 multiplies the full slot 0 by slot 1: 2 * 3 = 6.
    EXPECT_EQ(ConvertRaw(109, Slots({"0000000000000002", "3"}, 2)), "6");
    // The last slot of the field is not read beyond the field either
    // (the sanitizer build reports such a read).
    std::vector<std::string> full(32, "0000000000000001");
    // Every slot is full and the vector is exactly 512 bytes, so any read past slot 31 would leave
    // the field.
    EXPECT_EQ(ConvertRaw(107, Slots(full, 32)), "32");
}

// Id 109 multiplies, id 110 divides, and id 111 shows the quotient as a percentage: 2 / 3 * 100 =
// 66.6667. An empty first slot counts as 0, an empty second slot writes nothing, and a second slot
// without a number counts as 0 and yields inf.
TEST(SlotArithmetic, TwoSlotOperations) {
    const struct {
        int typeId;
        std::vector<std::string> slots;
        const char* expected;
    } cases[] = {
        {109, {"2.5", "4"}, "10"},
        {110, {"1", "3"}, "0.333333"},
        {111, {"2", "3"}, "66.6667 (%)"},
        {109, {"", "4"}, "0"},
        {110, {"1e300", "1e-300"}, "inf"},
        {110, {"1", "0"}, "inf"},
        {110, {"1", "x"}, "inf"},  // a second slot without a number divides by 0
        {111, {"-1", "0"}, "-inf (%)"},
        // An empty second slot writes nothing.
        {109, {"2", ""}, kUntouched},
        {110, {"2", ""}, kUntouched},
        {111, {"2", ""}, kUntouched},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertRaw(c.typeId, Slots(c.slots, 2)), c.expected) << "id " << c.typeId;
    }
}

}  // namespace
