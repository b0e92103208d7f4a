/*
 * Tests a fixed-size ring of text copies. Each Copy writes the text and its NUL at the current
 * position and advances by that many bytes. When a copy would pass the end, it starts again at 0,
 * so older pointers can come to read newer text. Typed copies take their size from a text type
 * code (100 plus length), pad with NULs, cut longer text and may strip quotes. A code that is no
 * text type gives null and takes no space. The free helpers and the process-wide ring are checked
 * at the end.
 */
#include "service/string_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace service {
namespace {

TEST(StringPool, CopiesTextAndAdvancesByItsSizePlusNul) {
    StringPool pool(64);
    char* empty = pool.Copy("");
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty, "");
    // Even empty text takes one byte, its NUL.
    EXPECT_EQ(pool.Position(), 1u);
    char* abc = pool.Copy("ABC");
    EXPECT_STREQ(abc, "ABC");
    // Copies are packed back to back: "ABC" starts right after the empty string's NUL and takes 4
    // bytes, so the position is 1 + 4 = 5.
    EXPECT_EQ(abc, empty + 1);
    EXPECT_EQ(pool.Position(), 5u);
}

TEST(StringPool, WrapsOnlyWhenACopyWouldPassTheEnd) {
    StringPool pool(16);
    pool.Copy("0123456789");          // 11 bytes
    // 11 + 5 = 16 equals the capacity, so a copy that ends exactly at the end does not wrap.
    char* exact = pool.Copy("abcd");  // ends exactly at byte 16
    EXPECT_EQ(pool.Position(), 16u);
    EXPECT_STREQ(exact, "abcd");

    // "X" needs 2 bytes and none are left after 16, so it is written at 0 and the position becomes
    // 2.
    char* wrapped = pool.Copy("X");
    EXPECT_EQ(pool.Position(), 2u);
    // The oldest entry now reads whatever covers its bytes.
    EXPECT_STREQ(wrapped, "X");
    EXPECT_EQ(std::strlen(wrapped), 1u);

    StringPool other(16);
    other.Copy("0123456789");
    // 11 + 6 = 17 > 16, so the copy starts at 0 and the position becomes 6.
    char* oneMore = other.Copy("abcde");  // 6 bytes would end at 17: wraps
    EXPECT_EQ(other.Position(), 6u);
    EXPECT_STREQ(oneMore, "abcde");
}

TEST(StringPool, OldPointerSeesTheCopyThatOverwroteIt) {
    StringPool pool(8);
    char* first = pool.Copy("ABCDEF");
    // "ABCDEF" fills bytes 0 to 6; "Z" then lands on bytes 0 and 1, so first now ends after "Z".
    pool.Copy("Z");  // 2 bytes no longer fit after 7: wraps to 0
    EXPECT_STREQ(first, "Z");
}

TEST(StringPool, RefusesWhatCannotFitIntoTheWholeRing) {
    StringPool pool(8);
    // Eight characters plus NUL make 9 bytes, more than the ring holds even after wrapping.
    EXPECT_EQ(pool.Copy("12345678"), nullptr);
    // Code 108 is length 8 plus NUL, 9 bytes; 107 needs 8 and fits the whole ring exactly.
    EXPECT_EQ(pool.CopyTyped("A", 108, false), nullptr);  // needs 9 bytes
    EXPECT_NE(pool.CopyTyped("A", 107, false), nullptr);
}

TEST(StringPool, TypedCopyTakesExactlyTheTypesLength) {
    StringPool pool(1024);
    char* abc = pool.CopyTyped("ABC", 116, false);
    ASSERT_NE(abc, nullptr);
    EXPECT_STREQ(abc, "ABC");
    // Length 16 plus NUL is 17 bytes whatever the text's length; the loop checks that the unused
    // bytes are zeros.
    EXPECT_EQ(pool.Position(), 17u);
    for (int i = 3; i <= 16; ++i) EXPECT_EQ(abc[i], '\0') << i;

    // Code 102 cuts to two characters, 3 bytes, so the position moves from 17 to 20.
    EXPECT_STREQ(pool.CopyTyped("ABC", 102, false), "AB");
    EXPECT_EQ(pool.Position(), 20u);
}

TEST(StringPool, TypedCopyRefusesCodesThatAreNoTextType) {
    StringPool pool(4096);
    // 100 is C with no length and 1125 is past C1024; the other codes belong to other families.
    for (TypeCode code : {-1, 0, 100, 1125, 10005}) {
        EXPECT_EQ(pool.CopyTyped("ABC", code, false), nullptr) << code;
    }
    EXPECT_EQ(pool.Position(), 0u);
}

TEST(StringPool, TypedCopyOfAnOverlappingEarlierEntryKeepsItsText) {
    StringPool pool(12);
    pool.Copy("xx");
    char* source = pool.CopyTyped("HELLO", 105, false);  // bytes 3 to 8
    // The copy needs 6 bytes and 9 + 6 > 12, so it lands on bytes 0 to 5, over source's bytes 3 to
    // 5, yet it must still read HELLO.
    char* copy = pool.CopyTyped(source, 105, false);     // wraps onto bytes 0 to 5
    EXPECT_STREQ(copy, "HELLO");
}

struct UnquoteCase {
    const char* text;
    bool unquote;
    TypeCode code;
    const char* value;
};

TEST(TypedText, UnquotesAndCuts) {
    // One leading and one trailing quote are dropped independently, an inner quote stays, and
    // cutting to the type's length comes after unquoting.
    const UnquoteCase cases[] = {
        {"\"AB\"", true, 116, "AB"},
        {"AB", true, 116, "AB"},
        {"\"\"", true, 116, ""},
        {"\"", true, 116, ""},
        {"\"AB", true, 116, "AB"},
        {"AB\"", true, 116, "AB"},
        {"A\"B", true, 116, "A\"B"},
        {"\"ABCDEFGH\"", true, 104, "ABCD"},
        {"\"AB\"", false, 116, "\"AB\""},
        {"ABCDEFGHIJ", false, 108, "ABCDEFGH"},
        {"ABC", false, 3, ""},  // not a text type
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TypedText(c.text, c.code, c.unquote), c.value) << c.text;
        // Only text types are copied, since CopyTyped gives null for any other code.
        if (IsTextType(c.code)) {
            StringPool pool(2048);
            EXPECT_STREQ(pool.CopyTyped(c.text, c.code, c.unquote), c.value) << c.text;
        }
    }
}

TEST(TypedText, EndsAtTheFirstNul) {
    const char field[8] = {'A', 'B', '\0', 'C', 'D', 'E', 'F', 'G'};
    // The view spans all 8 bytes, but the text stops at the first NUL.
    EXPECT_EQ(TypedText(std::string_view(field, sizeof field), 108, false), "AB");
}

TEST(PoolTypedString, ReadsNoMoreThanTheTypesLengthOfAnUnterminatedField) {
    // A fixed field of a memory view has no NUL of its own.
    const char field[4] = {'W', 'X', 'Y', 'Z'};
    // Code 104 limits the read to 4 bytes; the pool copy adds the NUL the field lacks.
    char* copy = PoolTypedString(field, 104, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "WXYZ");
    EXPECT_STREQ(PoolTypedString("\"Q\"", 110, true), "Q");
    EXPECT_EQ(PoolTypedString("Q", 99, false), nullptr);
}

TEST(PoolString, UsesOneProcessWideRing) {
    // The position is compared against its value before, since other tests share this ring;
    // "hello" adds 5 + 1 = 6.
    EXPECT_EQ(ProcessStringPool().Capacity(), 40'960'000u);
    std::size_t before = ProcessStringPool().Position();
    char* copy = PoolString("hello");
    EXPECT_STREQ(copy, "hello");
    EXPECT_EQ(ProcessStringPool().Position(), before + 6);
}

}  // namespace
}  // namespace service
