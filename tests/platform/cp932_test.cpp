#include "platform/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace cp932 = platform::cp932;

namespace {

// UTF-8 bytes of a u8 literal (narrow literals of this program are CP932).
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

const std::string kReplacement = Utf8(u8"\uFFFD");

TEST(Cp932Bytes, LeadAndTrailRangesHaveExactEdges) {
    struct Case {
        unsigned char byte;
        bool lead;
        bool trail;
    };
    const Case cases[] = {
        {0x3F, false, false}, {0x40, false, true},  {0x5C, false, true}, {0x7E, false, true},
        {0x7F, false, false}, {0x80, false, true},  {0x81, true, true},  {0x9F, true, true},
        {0xA0, false, true},  {0xA1, false, true},  {0xDF, false, true}, {0xE0, true, true},
        {0xFC, true, true},   {0xFD, false, false}, {'/', false, false}, {'\n', false, false},
        {'"', false, false},  {'.', false, false},  {',', false, false}, {'0', false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::IsLeadByte(c.byte), c.lead) << std::hex << int{c.byte};
        EXPECT_EQ(cp932::IsTrailByte(c.byte), c.trail) << std::hex << int{c.byte};
    }
}

TEST(Cp932Bytes, SteppingTreatsOnlyLeadPlusTrailAsOneCharacter) {
    const std::string text = "a表ｱ\x81/\x81";  // a, 0x95 0x5C, half-width katakana, broken lead
    ASSERT_EQ(text, "a\x95\x5C\xB1\x81/\x81");
    EXPECT_EQ(cp932::CharLength(text, 0), 1u);
    EXPECT_EQ(cp932::CharLength(text, 1), 2u);
    EXPECT_EQ(cp932::CharLength(text, 3), 1u);  // half-width katakana is single
    EXPECT_EQ(cp932::CharLength(text, 4), 1u);  // '/' can never be a trail byte
    EXPECT_EQ(cp932::CharLength(text, 6), 1u);  // a lead byte at the end
    EXPECT_EQ(cp932::CharLength(text, 7), 0u);
    EXPECT_EQ(cp932::NextChar(text, 1), 3u);
    EXPECT_EQ(cp932::NextChar(text, 6), 7u);
    EXPECT_EQ(cp932::NextChar(text, 99), text.size());
}

TEST(Cp932Conversion, ValidTextRoundTrips) {
    struct Case {
        std::string cp932;
        std::string utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"abc\r\n", "abc\r\n"},
        {"\\", "\\"},                                  // 0x5C stays a backslash, not a yen sign
        {"~", "~"},                                    // 0x7E stays a tilde
        {"表示", Utf8(u8"表示")},                      // 表 has the trail byte 0x5C
        {"ｱｲｳ", Utf8(u8"ｱｲｳ")},                        // half-width katakana
        {"\x81\x60", Utf8(u8"\uFF5E")},                // wave dash as the Windows code page maps it
        {"\x81\x5F", Utf8(u8"\uFF3C")},                // full-width backslash
        {"\x87\x40", Utf8(u8"①")},                     // vendor extension row
        {"日月火水木金土", Utf8(u8"日月火水木金土")},  // the literals compile to CP932
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::ToUtf8(c.cp932), c.utf8) << c.utf8;
        EXPECT_EQ(cp932::ToSystemName(c.cp932), c.utf8) << c.utf8;
        EXPECT_EQ(cp932::FromUtf8(c.utf8), c.cp932) << c.utf8;
    }
}

TEST(Cp932Conversion, InvalidBytesShowAsReplacementOrKeepTheirBytes) {
    struct Case {
        std::string cp932;
        std::string display;  // ToUtf8
        std::string system;   // ToSystemName
    };
    const std::string hyo = Utf8(u8"表");
    const Case cases[] = {
        {"\x80", kReplacement, "\x80"},
        {"a\xA0z", "a" + kReplacement + "z", "a\xA0z"},
        {"\xFD\xFE\xFF", kReplacement + kReplacement + kReplacement, "\xFD\xFE\xFF"},
        {"end\x81", "end" + kReplacement, "end\x81"},       // lead byte cut off at the end
        {"a\x81/b", "a" + kReplacement + "/b", "a\x81/b"},  // the separator survives
        {"\x85\x40x", kReplacement + "x", "\x85\x40x"},     // well-formed but unmapped pair
        {"\x80表\x80", kReplacement + hyo + kReplacement, "\x80" + hyo + "\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::ToUtf8(c.cp932), c.display);
        EXPECT_EQ(cp932::ToSystemName(c.cp932), c.system);
    }
}

TEST(Cp932Conversion, NameBytesThatDoNotConvertPassThroughBothWays) {
    // Names as the system holds them, not valid UTF-8 or not in CP932: FromUtf8 keeps the bytes
    // that do not convert, and where those bytes are no valid CP932 either the name comes back.
    struct Case {
        std::string system;
        std::string cp932;
        bool roundTrip;
    };
    const Case cases[] = {
        {"caf\xE9.txt", "caf\xE9.txt", true},  // Latin-1 byte before '.', a broken lead byte
        {Utf8(u8"表") + "\xFF", "表\xFF", true},
        {"\xC0\xAF", "\xC0\xAF", false},  // overlong '/': never decoded, but reads as ﾀｯ
        {Utf8(u8"a\U0001F600"), "a" + Utf8(u8"\U0001F600"), false},  // CP932 lacks the emoji
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::FromUtf8(c.system), c.cp932);
        EXPECT_EQ(cp932::ToSystemName(c.cp932) == c.system, c.roundTrip) << c.cp932;
    }
}

// The strict conversion stops at the first byte that is no UTF-8 (a surrogate or an overlong form
// included) or the first character CP932 lacks, and says which.
TEST(Cp932Conversion, StrictConversionNamesTheFirstFailure) {
    using Failure = cp932::StrictConversion::Failure;
    struct Case {
        std::string utf8;
        Failure failure;
        std::size_t at;
        std::size_t length;
        std::string text;  // without a failure
    };
    const Case cases[] = {
        {"A\xE8\xA6\x96", Failure::None, 0, 0, "A\x8E\x8B"},
        {"", Failure::None, 0, 0, ""},
        {"ab\xED\xA0\x80", Failure::NotUtf8, 2, 1, ""},
        {"\xC0\xAF", Failure::NotUtf8, 0, 1, ""},
        {"x\xE2\x82\xAC", Failure::NotInCp932, 1, 3, ""},
        {"\xF0\x9F\x98\x80!", Failure::NotInCp932, 0, 4, ""},
        // Characters CP932 has only look-alikes of: the wave dash, the em dash, the cent sign.
        {"\xE3\x80\x9C", Failure::NotInCp932, 0, 3, ""},
        {"ab\xE2\x80\x94", Failure::NotInCp932, 2, 3, ""},
        {"\xC2\xA2", Failure::NotInCp932, 0, 2, ""},
        // The look-alikes themselves are CP932's: the full-width tilde, the horizontal bar.
        {"\xEF\xBD\x9E\xE2\x80\x95", Failure::None, 0, 0, "\x81\x60\x81\x5C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        const cp932::StrictConversion result = cp932::FromUtf8Strict(c.utf8);
        EXPECT_EQ(result.failure, c.failure);
        if (c.failure == Failure::None) {
            EXPECT_EQ(result.text, c.text);
        } else {
            EXPECT_EQ(result.at, c.at);
            EXPECT_EQ(result.length, c.length);
        }
    }
}

TEST(Cp932Text, CutNeverSplitsADoubleByteCharacter) {
    const std::string text = "ab表示c";  // a b [95 5C] [8E A6] c
    struct Case {
        std::size_t maxBytes;
        std::string expected;
    };
    const Case cases[] = {
        {0, ""},     {2, "ab"},     {3, "ab"}, {4, "ab表"},
        {5, "ab表"}, {6, "ab表示"}, {7, text}, {99, text},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::CutToBytes(text, c.maxBytes), c.expected) << c.maxBytes;
    }
    EXPECT_EQ(cp932::CutToBytes("ｱｲｳ", 2), "ｱｲ");  // half-width katakana cut anywhere
}

TEST(Cp932Text, NamesCompareIgnoringTheCaseOfAsciiLettersOnly) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {"Setup.Ini", "SETUP.INI", true},
        {"", "", true},
        {"a", "ab", false},
        {"[_]", "{\x7F}", false},         // only letters fold, not their neighbours
        {"\x83\x41", "\x83\x61", false},  // ア and ャ: the trail byte keeps its case
        {"表x", "表X", true},
        {"ｱa", "ｱA", true},          // half-width katakana is a character of its own
        {"x\x81", "X\x81", true},    // a lead byte cut off at the end
        {"\x81/a", "\x81/A", true},  // a lead byte before a separator stays single
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp932::EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(cp932::EqualIgnoringAsciiCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(Cp932Text, BackslashSearchSkipsTrailBytes) {
    const std::string path = "a\\表\\ソ";  // 表 = 95 5C, ソ = 83 5C
    ASSERT_EQ(path, "a\\\x95\x5C\\\x83\x5C");
    EXPECT_EQ(cp932::FindBackslash(path), 1u);
    EXPECT_EQ(cp932::FindBackslash(path, 2), 4u);  // not the trail byte at 3
    EXPECT_EQ(cp932::FindBackslash(path, 3), 4u);  // a start on a trail byte is no match
    EXPECT_EQ(cp932::FindBackslash(path, 5), std::string::npos);
    EXPECT_EQ(cp932::FindLastBackslash(path), 4u);
    EXPECT_EQ(cp932::FindLastBackslash("表"), std::string::npos);
    EXPECT_EQ(cp932::FindLastBackslash(""), std::string::npos);
}

TEST(Cp932Text, WindowsPathsBecomePosixPaths) {
    struct Case {
        std::string windows;
        std::string posix;
    };
    const Case cases[] = {
        {"..\\log\\Oskerd_Log.log", "../log/Oskerd_Log.log"},
        {"site\\表\\ソフト.ini", "site/表/ソフト.ini"},
        {"\\\\", "//"},
        {"already/posix", "already/posix"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(cp932::WindowsPathToPosix(c.windows), c.posix);
}

}  // namespace
