/*
 * Tests the typed read, write and compare helpers over a plain byte vector standing in for a
 * shared memory. Each call takes the memory, an offset, a type code and a byte-order flag. Reads
 * and writes return an AccessResult, while CompareTypedValue returns 1, 0 or -1 and reports its
 * failure through a pointer. The cases cover widths, byte order, single bits, fixed four-byte text
 * and bounds.
 */
#include "console/engine/sequence/typed_access.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using console::sequence::AccessResult;
using console::sequence::CompareTypedValue;
using console::sequence::ReadTypedValue;
using console::sequence::TypedValue;
using console::sequence::WriteTypedValue;
using Bytes = std::vector<std::uint8_t>;

// The cases show the widths: kB is one byte, kW two, kL four, kC4 four characters, and kD3 one bit
// (bit 3) of a byte.
constexpr service::TypeCode kB = 0, kW = 1, kL = 2, kD3 = 13, kC4 = 104;
constexpr service::TypeCode kPD3 = 5005;   // PD: (bit + 2) * 1000 + table 5
constexpr service::TypeCode kTD2 = 15007;  // TD: (bit + 13) * 1000 + table 7
constexpr service::TypeCode kPW = 11003, kTL = 24100;

TEST(TypedAccessTest, WritesStoreTheValueInItsWidthAndByteOrder) {
    struct Case {
        const char* what;
        service::TypeCode code;
        bool bigEndian;
        std::uint32_t value;
        std::string text;
        Bytes before, after;
    };
    // D3 written with 1 sets its bit and with 2 clears it, so 0x01 becomes 0x09 and 0xFF becomes
    // 0xF7. C4 copies at most four characters and fills the rest with NULs, leaving the fifth byte
    // at 9.
    const std::vector<Case> cases = {
        {"byte keeps the low 8 bits", kB, true, 0x1FF, "", {0, 0}, {0xFF, 0}},
        {"W big endian", kW, true, 0x1234, "", {0, 0, 0}, {0x12, 0x34, 0}},
        {"W little endian", kW, false, 0x1234, "", {0, 0, 0}, {0x34, 0x12, 0}},
        {"PW is a word", kPW, true, 0xABCD, "", {0, 0}, {0xAB, 0xCD}},
        {"L big endian", kL, true, 0x01020304, "", {0, 0, 0, 0}, {1, 2, 3, 4}},
        {"TL is a long", kTL, false, 0x01020304, "", {0, 0, 0, 0}, {4, 3, 2, 1}},
        {"D3 of 1 sets bit 3", kD3, true, 1, "", {0x01}, {0x09}},
        {"D3 of 2 clears bit 3", kD3, true, 2, "", {0xFF}, {0xF7}},
        {"PD bit 3", kPD3, true, 1, "", {0}, {0x08}},
        {"TD bit 2", kTD2, true, 0, "", {0xFF}, {0xFB}},
        {"C4 pads with NULs", kC4, true, 0, "AB", {9, 9, 9, 9, 9}, {'A', 'B', 0, 0, 9}},
        {"C4 writes four bytes only",
         kC4,
         true,
         0,
         "ABCDEF",
         {9, 9, 9, 9, 9},
         {'A', 'B', 'C', 'D', 9}},
    };
    for (const Case& c : cases) {
        // Each case works on its own copy of the starting bytes.
        Bytes memory = c.before;
        EXPECT_EQ(WriteTypedValue(memory, 0, c.code, c.bigEndian, c.value, c.text),
                  AccessResult::Done)
            << c.what;
        EXPECT_EQ(memory, c.after) << c.what;
    }
}

TEST(TypedAccessTest, EveryByteOfTheValueMustLieInsideTheMemory) {
    struct Case {
        std::size_t size;
        std::uint32_t offset;
        service::TypeCode code;
        AccessResult expected;
    };
    // Every byte of the value must fit: offset 7 of 8 holds a byte but not a word (7 + 2 > 8). The
    // offset 0xFFFFFFFF must be refused rather than wrap around. An unknown type gives TypeError,
    // but 8, 8, 99 gives AddressError, so the address is checked before the type.
    const std::vector<Case> cases = {
        {0, 0, kB, AccessResult::AddressError},  // no memory chosen yet
        {8, 8, kB, AccessResult::AddressError},
        {8, 7, kB, AccessResult::Done},
        {8, 7, kW, AccessResult::AddressError},
        {8, 6, kW, AccessResult::Done},
        {8, 5, kL, AccessResult::AddressError},
        {8, 5, kC4, AccessResult::AddressError},
        {8, 4, kC4, AccessResult::Done},
        {8, 0xFFFFFFFF, kL, AccessResult::AddressError},  // a negative offset, unsigned
        {8, 0, 3, AccessResult::TypeError},               // a blank row type is no value
        {8, 0, 99, AccessResult::TypeError},
        {8, 8, 99, AccessResult::AddressError},
    };
    for (const Case& c : cases) {
        // Filling with 0x5A makes any stray write show against the untouched copy.
        Bytes memory(c.size, 0x5A);
        const Bytes untouched = memory;
        const AccessResult written = WriteTypedValue(memory, c.offset, c.code, false, 0, "");
        EXPECT_EQ(written, c.expected) << c.offset << " " << c.code;
        if (written != AccessResult::Done) {
            EXPECT_EQ(memory, untouched) << "nothing written";
        }
        TypedValue value;
        // The read must fail or succeed exactly as the write did, so both go through the same
        // checks.
        EXPECT_EQ(ReadTypedValue(memory, c.offset, c.code, false, value), c.expected);
    }
}

TEST(TypedAccessTest, ReadsSignExtendAndBitsReadAsZeroOrOne) {
    // Reads are sign extended: 0x80 reads as 0xFFFFFF80. The word at offset 1 reads 0xFFFE big
    // endian and 0xFEFF little endian, each widened with ones. Bit 3 reads 1 from 0x08 and 0 from
    // 0x80.
    const Bytes memory = {0x80, 0xFF, 0xFE, 0x08};
    TypedValue value;
    ASSERT_EQ(ReadTypedValue(memory, 0, kB, true, value), AccessResult::Done);
    EXPECT_EQ(value.Number, 0xFFFFFF80u);
    ASSERT_EQ(ReadTypedValue(memory, 1, kW, true, value), AccessResult::Done);
    EXPECT_EQ(value.Number, 0xFFFFFFFEu);
    ASSERT_EQ(ReadTypedValue(memory, 1, kW, false, value), AccessResult::Done);
    EXPECT_EQ(value.Number, 0xFFFFFEFFu);
    ASSERT_EQ(ReadTypedValue(memory, 0, kL, true, value), AccessResult::Done);
    EXPECT_EQ(value.Number, 0x80FFFE08u);
    ASSERT_EQ(ReadTypedValue(memory, 3, kD3, true, value), AccessResult::Done);
    EXPECT_EQ(value.Number, 1u);
    ASSERT_EQ(ReadTypedValue(memory, 0, kD3, true, value), AccessResult::Done);
    EXPECT_EQ(value.Number, 0u);
}

TEST(TypedAccessTest, ComparisonsUseTheWidthOfTheType) {
    const Bytes memory = {0x80, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 'B', 0, 'X', 'W', 'X', 'Y', 'Z'};
    struct Case {
        std::uint32_t offset;
        service::TypeCode code;
        std::uint32_t expected;
        std::string text;
        int result;
    };
    // The memory's value is compared unsigned within the type's width. So byte 0x80 equals 128 but
    // not -128 (0xFFFFFF80), and 0xFFFF equals 65535 but not -1; only for L does -1 equal
    // 4294967295. C4 at offset 12 needs bytes 12 to 15 of a 13-byte memory, so it returns -1.
    const std::vector<Case> cases = {
        {0, kB, 128, "", 1},
        {0, kB, static_cast<std::uint32_t>(-128), "", 0},
        {1, kB, 255, "", 1},
        {1, kB, 0xFF, "", 1},
        {1, kB, static_cast<std::uint32_t>(-1), "", 0},
        {1, kW, 65535, "", 1},
        {1, kW, static_cast<std::uint32_t>(-1), "", 0},
        {1, kL, static_cast<std::uint32_t>(-1), "", 1},
        {1, kL, 4294967295u, "", 1},
        {0, kD3, 0, "", 1},
        {5, kC4, 0, "AB", 1},  // the memory's text ends at its NUL
        {5, kC4, 0, "ABX", 0},
        {5, kC4, 0, "A", 0},
        {9, kC4, 0, "WXYZ", 1},  // four bytes without a NUL
        {12, kC4, 0, "Z", -1},
    };
    for (const Case& c : cases) {
        AccessResult failure = AccessResult::Done;
        EXPECT_EQ(CompareTypedValue(memory, c.offset, c.code, true, c.expected, c.text, &failure),
                  c.result)
            << c.offset << " " << c.code << " " << c.expected;
        // The failure stays Done exactly when the comparison yields 0 or 1.
        EXPECT_EQ(failure == AccessResult::Done, c.result >= 0);
    }
}

}  // namespace
