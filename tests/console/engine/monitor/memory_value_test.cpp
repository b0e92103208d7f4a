/*
 * Checks how one memory value is read and written for each type code. FormatMemoryValue turns the
 * bytes at an offset of a BufferMemory into display text and a 32-bit value, using the radix and
 * the memory's BigEndianFlag. WriteMemoryValue puts a typed value back, and FormatTypedValue shows
 * a pending typed value the way it will be written. Code-table cells read CodeConversion csv files
 * from a site folder before a root folder, and conversion cells call a sys or user library entry
 * installed as a global function pointer. A read or write that reaches past the memory's end gives
 * the address error and one site-log line under the read or write label.
 */
#include "console/engine/monitor/memory_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "console/engine/conversion_binding.h"
#include "monitor_fixture.h"

namespace console::monitor {
namespace {

using monitor_test::BufferMemory;
using monitor_test::LogFiles;
using service::TypeCode;
using Bytes = std::vector<std::uint8_t>;

// Bytes at offset 0 of a memory, read as one code.
struct FormatCase {
    // The bytes go to offset 0 of a 16-byte zeroed buffer, so a text code ends at the first zero
    // byte or at its length.
    Bytes bytes;
    // Text codes are 100 plus the length, as C8 becomes 108 in the page parser; code 13 reads bit
    // 3, as the 0x08 case shows.
    TypeCode code;
    int radix;
    // Copied into the memory's BigEndianFlag: 1 reads {0x34, 0x12} as 0x3412 = 13330, and 0 reads
    // it as 0x1234 = 4660.
    int bigEndian;
    std::string text;
    // The value is sign-extended from the type's width: byte 0x80 gives 0xFFFFFF80. Radix 10 shows
    // -128, and radix 16 shows only the byte's two digits, 80.
    std::uint32_t value;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << "code " << c.code << " radix " << c.radix << " big endian " << c.bigEndian;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, ReadsTheBytesOfTheCode) {
    const FormatCase& c = GetParam();
    BufferMemory buffer(16);
    std::copy(c.bytes.begin(), c.bytes.end(), buffer.bytes.begin());
    buffer.memory.BigEndianFlag = c.bigEndian;
    // Non-empty start values show that both outputs are overwritten, also with an empty text and 0
    // for codes without a value form.
    std::string text = "stale";
    std::uint32_t value = 99;
    const ReadResult result =
        FormatMemoryValue(c.radix, 0, buffer.memory, 0, c.code, {}, text, value);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(value, c.value);
    // Codes whose ValueWidth is 0, such as 100, 1500 and -1 below, report NoValueForm instead of
    // Value.
    EXPECT_EQ(result, ValueWidth(c.code) == 0 ? ReadResult::NoValueForm : ReadResult::Value);
}

// Bit code 13 picks bit 3 of 0x08 and gives 1, while 10 gives 0 from the same byte. Text 108 stops
// at the NUL after ABC, and 102 cuts ABCD to two bytes. Called with 0 as the second argument,
// code-table and conversion cells show dashes but keep the value; the tests passing 1 get table or
// library text.
INSTANTIATE_TEST_SUITE_P(
    Values, FormatTest,
    ::testing::Values(
        FormatCase{{0x80}, 0, 16, 0, "80", 0xFFFFFF80},
        FormatCase{{0x80}, 0, 10, 0, "-128", 0xFFFFFF80},
        FormatCase{{0xFF, 0xFF, 0xFF, 0xFF}, 2, 16, 0, "FFFFFFFF", 0xFFFFFFFF},
        FormatCase{{0xFF, 0xFF, 0xFF, 0xFF}, 2, 10, 0, "-1", 0xFFFFFFFF},
        FormatCase{{0x34, 0x12}, 1, 16, 0, "1234", 0x1234},
        FormatCase{{0x34, 0x12}, 1, 10, 0, "4660", 0x1234},
        FormatCase{{0x34, 0x12}, 1, 16, 1, "3412", 0x3412},
        FormatCase{{0x34, 0x12}, 1, 10, 1, "13330", 0x3412},
        FormatCase{{0x80, 0x00}, 1, 10, 1, "-32768", 0xFFFF8000},
        FormatCase{{0x12, 0x34, 0x56, 0x78}, 2, 16, 1, "12345678", 0x12345678},
        FormatCase{{0x08}, 13, 10, 0, "1", 1}, FormatCase{{0x08}, 10, 16, 0, "0", 0},
        FormatCase{{'A', 'B', 'C', 0, 'X'}, 108, 16, 0, "ABC", 0},
        FormatCase{{'A', 'B', 'C', 'D'}, 102, 10, 0, "AB", 0},
        // Code-table and conversion cells with the conversion display off: dashes, the value.
        FormatCase{{0x80}, 10005, 10, 0, "－－－－－", 0xFFFFFF80},
        FormatCase{{0x34, 0x12}, 23005, 10, 1, "－－－－－", 0x3412},
        FormatCase{{0x08}, 5005, 10, 0, "－－－－－", 1},
        // Codes without a value form.
        FormatCase{{0x41}, 100, 10, 0, "", 0}, FormatCase{{0x41}, 1500, 10, 0, "", 0},
        FormatCase{{0x41}, -1, 10, 0, "", 0}));

// Every value checks its whole width against the memory, not only its first byte.
TEST(FormatMemoryValue, ValuesReachingPastTheEndAreAddressErrors) {
    // Opens a site log in a temporary folder, so the read errors below can be counted.
    LogFiles files;
    BufferMemory buffer(64);
    // Each case checks the type's full width against 64 bytes. A word fits at 62 (62 + 2 = 64) but
    // not at 63, a long fits at 60 but not 61, and C16 fits at 48 but not 49. Bit code 13 needs
    // only one byte. The long at 0xFFFFFFFF shows that offset plus width does not wrap back
    // inside.
    struct Case {
        std::uint32_t offset;
        TypeCode code;
        bool inside;
    } cases[] = {{63, 0, true},         {64, 0, false},  {62, 1, true},      {63, 1, false},
                 {60, 2, true},         {61, 2, false},  {48, 116, true},    {49, 116, false},
                 {63, 13, true},        {64, 13, false}, {63, 24005, false}, {0, 1124, false},
                 {0xFFFFFFFF, 2, false}};
    int errors = 0;
    for (const Case& c : cases) {
        std::string text;
        // Starting at 7 shows that an address error sets the value to 0.
        std::uint32_t value = 7;
        const ReadResult result =
            FormatMemoryValue(10, 1, buffer.memory, c.offset, c.code, {}, text, value);
        EXPECT_EQ(result == ReadResult::AddressError, !c.inside) << c.offset << " " << c.code;
        if (!c.inside) {
            ++errors;
            EXPECT_EQ(text, kAddressErrorText);
            EXPECT_EQ(value, 0u);
        }
    }
    // There is one site-log line per failed read, so the count must equal the cases marked
    // outside.
    EXPECT_EQ(files.LogLinesWith(kLabelMemoryRead), errors);
}

TEST(FormatMemoryValue, CodeTableCellsReadTheSiteTableBeforeTheRootTable) {
    LogFiles files;
    std::filesystem::create_directories(files / "site");
    std::filesystem::create_directories(files / "root");
    // After its caption line, the site table maps 1 to ON and 0 to OFF. The root file for the same
    // number, with 1,root, is not used because the site file comes first.
    testing_support::WriteFileBytes(files / "site/CodeConversion005.csv",
                                    "c caption\n1,ON\n0,OFF\n");
    testing_support::WriteFileBytes(files / "root/CodeConversion005.csv", "1,root\n");
    // Table 007 exists only under root, so PW007 falls through to it; its key 0x1234 matches bytes
    // 34 12 read with BigEndianFlag left at 0.
    testing_support::WriteFileBytes(files / "root/CodeConversion007.csv", "0x1234,word\n");
    service::CodeConversionf tables;
    // Holds the table object and the two folders, site first, then root.
    const CodeTableSource source{&tables, files / "site", files / "root"};
    BufferMemory buffer(8);
    buffer.bytes = {0x01, 0x34, 0x12, 0x02, 0, 0, 0, 0};

    struct Case {
        std::uint32_t offset;
        TypeCode code;
        std::string text;
    } cases[] = {
        {0, 10005, "ON"},                            // PB005: site table
        {3, 10005, service::kCodeTableNoEntryText},  // no entry for 2
        {1, 11007, "word"},                          // PW007: root table, host order
        {0, 2005, "ON"},                             // PD0005: bit 0 of 0x01
        {0, 3005, "OFF"},                            // PD1005: bit 1 of 0x01
        {0, 10009, service::kCodeTableMissingText},  // no such table anywhere
    };
    for (const auto& c : cases) {
        std::string text;
        std::uint32_t value = 0;
        // Second argument 1: with it, these cells give the table text instead of dashes.
        FormatMemoryValue(10, 1, buffer.memory, c.offset, c.code, source, text, value);
        EXPECT_EQ(text, c.text) << c.code;
    }
}

// Conversion cells: the id, value and raw bytes the library is called with.
std::vector<std::string> conversionCalls;

// Records the library, id, value and first raw byte of each call, then writes "text <id>" into out
// and returns 0.
int FakeConversion(const char* library, int id, unsigned value, const unsigned char* raw,
                   char* out) {
    char call[128];
    std::snprintf(call, sizeof call, "%s %d %u %02X", library, id, value, raw[0]);
    conversionCalls.push_back(call);
    std::snprintf(out, 1024, "text %d", id);
    return 0;
}
int FakeSys(int id, unsigned value, const unsigned char* raw, char* out) {
    return FakeConversion("sys", id, value, raw, out);
}
int FakeUser(int id, unsigned value, const unsigned char* raw, char* out) {
    return FakeConversion("user", id, value, raw, out);
}

TEST(FormatMemoryValue, ConversionCellsCallTheLibraryOfTheirType) {
    BufferMemory buffer(8);
    buffer.bytes = {0x34, 0x12, 0x08, 0, 0, 0, 0, 0};
    // On this big-endian memory the word at 0 reads as 0x3412 = 13330, and the byte 0x34 reads as
    // 52.
    buffer.memory.BigEndianFlag = 1;
    conversionCalls.clear();
    // Both entry points are set back to nullptr before the test ends, so no later code reaches
    // these functions.
    console::SysValueToTextEntry = FakeSys;
    console::UserValueToTextEntry = FakeUser;
    std::string text;
    std::uint32_t value = 0;
    // As the recorded calls show, id 100 goes to the sys library and id 600 goes to the user
    // library.
    FormatMemoryValue(10, 1, buffer.memory, 0, 22100, {}, text, value);  // TB100
    EXPECT_EQ(text, "text 100");
    FormatMemoryValue(10, 1, buffer.memory, 0, 22600, {}, text, value);  // TB600
    FormatMemoryValue(10, 1, buffer.memory, 0, 23001, {}, text, value);  // TW001, big endian
    // Offset 2 holds 0x08, so bit 3 gives value 1, and the raw byte passed on is 08.
    FormatMemoryValue(10, 1, buffer.memory, 2, 16007, {}, text, value);  // TD3007: bit 3 of 0x08
    EXPECT_EQ(value, 1u);
    console::SysValueToTextEntry = nullptr;
    console::UserValueToTextEntry = nullptr;
    // With no entry installed, the cell shows the no-type text and no call is recorded.
    FormatMemoryValue(10, 1, buffer.memory, 0, 22100, {}, text, value);
    EXPECT_EQ(text, "*** タイプ無 ***");
    // The raw bytes are the memory's as they stand, the value in the memory's byte order.
    EXPECT_EQ(conversionCalls, (std::vector<std::string>{"sys 100 52 34", "user 600 52 34",
                                                         "sys 1 13330 34", "sys 7 1 08"}));
}

// A typed text, in the display radix and the memory's byte order, as the bytes it writes.
struct WriteCase {
    TypeCode code;
    const char* typed;
    int radix;
    int bigEndian;
    Bytes before;
    Bytes after;
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << "code " << c.code << " typed " << c.typed << " radix " << c.radix;
}

class WriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteTest, WritesTheTypedValue) {
    const WriteCase& c = GetParam();
    // The buffer is exactly as long as before, so a trailing 9 shows which bytes a write leaves
    // alone.
    BufferMemory buffer(c.before.size());
    buffer.bytes = c.before;
    buffer.memory.BigEndianFlag = c.bigEndian;
    // The typed text becomes the value first: 12x in radix 10 gives 12, and 0x10 in radix 16 gives
    // 16.
    const std::uint32_t value = ReadTypedNumber(c.typed, c.radix);
    EXPECT_TRUE(WriteMemoryValue(buffer.memory, 0, value, c.typed, c.code));
    EXPECT_EQ(buffer.bytes, c.after);
}

// A byte keeps the low 8 bits, so 300 = 0x12C writes 0x2C. For bit code 13, 1 sets bit 3 (0x01
// becomes 0x09), while 5 and 0 clear it (0xFF becomes 0xF7, 0x08 becomes 0x00). Text 108 writes
// ABC and then NULs up to 8 bytes, and the ninth byte stays.
INSTANTIATE_TEST_SUITE_P(
    Values, WriteTest,
    ::testing::Values(
        WriteCase{0, "300", 10, 0, {0, 9}, {0x2C, 9}},
        WriteCase{1, "-1", 10, 0, {0, 0, 9}, {0xFF, 0xFF, 9}},
        WriteCase{1, "1234", 16, 1, {0, 0}, {0x12, 0x34}},
        WriteCase{2, "12345678", 16, 1, {0, 0, 0, 0}, {0x12, 0x34, 0x56, 0x78}},
        WriteCase{2, "12345678", 16, 0, {0, 0, 0, 0}, {0x78, 0x56, 0x34, 0x12}},
        WriteCase{2, "0x10", 16, 0, {9, 9, 9, 9}, {0x10, 0, 0, 0}},
        WriteCase{2, "12x", 10, 0, {9, 9, 9, 9}, {12, 0, 0, 0}},
        WriteCase{13, "1", 10, 0, {0x01}, {0x09}}, WriteCase{13, "5", 10, 0, {0xFF}, {0xF7}},
        WriteCase{13, "0", 10, 0, {0x08}, {0x00}},
        WriteCase{
            108, "ABC", 10, 0, {9, 9, 9, 9, 9, 9, 9, 9, 9}, {'A', 'B', 'C', 0, 0, 0, 0, 0, 9}}));

TEST(WriteMemoryValue, AValueReachingPastTheEndIsDroppedAndLogged) {
    LogFiles files;
    BufferMemory buffer(4);
    buffer.bytes = {1, 2, 3, 4};
    // A word at 3 and a long at 1 of a 4-byte memory, five text bytes into four, and a byte at 4
    // all reach past the end. None of them changes a byte, and each logs one write line.
    EXPECT_FALSE(WriteMemoryValue(buffer.memory, 3, 0xFFFF, {}, service::kWordType));
    EXPECT_FALSE(WriteMemoryValue(buffer.memory, 1, 0, {}, service::kLongType));
    EXPECT_FALSE(WriteMemoryValue(buffer.memory, 0, 0, "ABCDE", 105));
    EXPECT_FALSE(WriteMemoryValue(buffer.memory, 4, 0, {}, service::kByteType));
    EXPECT_EQ(buffer.bytes, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(files.LogLinesWith(kLabelMemoryWrite), 4);
    // Code-table and conversion values are never written.
    EXPECT_FALSE(WriteMemoryValue(buffer.memory, 0, 0, {}, 10005));
    EXPECT_EQ(buffer.bytes, (Bytes{1, 2, 3, 4}));
}

// A byte of 300 shows its low byte 0x2C, as 2C or 44, and 0xFF shows -1 in radix 10. Bit code 13
// shows 1 for 1 and 0 for 8. Text 108 shows the typed text itself, and 10005 shows nothing.
TEST(FormatTypedValue, ShowsTheTypedValueAsItWillBeWritten) {
    struct Case {
        TypeCode code;
        std::uint32_t value;
        int radix;
        std::string text;
    } cases[] = {{1, 4660, 16, "1234"}, {1, 4660, 10, "4660"}, {0, 300, 16, "2C"},
                 {0, 300, 10, "44"},    {0, 0xFF, 10, "-1"},   {2, 0xFFFFFFFF, 10, "-1"},
                 {13, 1, 10, "1"},      {13, 8, 10, "0"},      {108, 0, 10, "typed"},
                 {10005, 3, 10, ""}};
    for (const auto& c : cases) {
        std::string text;
        FormatTypedValue(c.code, c.value, "typed", c.radix, text);
        EXPECT_EQ(text, c.text) << c.code << " " << c.value;
    }
}

}  // namespace
}  // namespace console::monitor
