/*
 * Checks GetStatementName and FormatStatementLine, which turn a SeqStatement into its keyword and
 * into one fixed-column listing line. Each expected line is rebuilt from Blanks and Padded so the
 * column widths can be seen in the test. A line has a line-number prefix, then the keyword padded
 * to 8, then a layout chosen by the statement's type. Statement builds a SeqStatement from a type,
 * the three numbers A, B and C, and an optional name and text.
 */
#include "service/seq_statement.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace service {
namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }
// `text` left-aligned in `width` places.
std::string Padded(const std::string& text, std::size_t width) {
    // Never cuts: text longer than width comes back whole, which the 300-character case relies on.
    return text.size() >= width ? text : text + Blanks(width - text.size());
}

// Fills only the fields the layouts read. TextValue stays empty unless a test sets it.
SeqStatement Statement(std::int32_t type, std::int32_t a, std::int32_t b, std::int32_t c,
                       std::string name = {}, std::string text = {}) {
    SeqStatement s;
    s.Type = type;
    s.A = a;
    s.B = b;
    s.C = c;
    s.Name = std::move(name);
    s.Text = std::move(text);
    return s;
}

// Type numbers 1 to 24 have keywords. 0, negative numbers and numbers past 24 all give "error".
TEST(GetStatementName, GivesTheKeywordOrError) {
    EXPECT_STREQ(GetStatementName(1), "item");
    EXPECT_STREQ(GetStatementName(2), "c");
    EXPECT_STREQ(GetStatementName(20), "space");
    EXPECT_STREQ(GetStatementName(24), "fexcopy");
    for (int type : {0, 25, 99, 100, -1}) EXPECT_STREQ(GetStatementName(type), "error") << type;
}

// Prefixes for index 4 with 2 as the third argument: the line number shown is index + 1, so 4
// becomes [0005]. The item-column form also shows the third argument, as [0002].
const std::string kPlainPrefix = Blanks(10) + "[0005]" + Blanks(8);
const std::string kItemPrefix = Blanks(7) + "[0005] [0002] ";

// For an item statement with the first flag set, the fourth argument comes first and the line
// number second: (11, 3) gives "[0003] [0012]". With the flag clear, only the line number is
// shown. The item's A, B and C are shown as six digits each, in the order B, A, C.
TEST(FormatStatementLine, ItemLineShowsItemNumberFirstInTheItemColumn) {
    SeqStatement item = Statement(kStatementItem, 2, 1, 3, {}, "Title");
    std::string numbers = "  【000001-000002-000003】  " + Padded("Title", 56);
    EXPECT_EQ(FormatStatementLine(true, 11, 0, 3, item),
              Blanks(3) + "[0003] [0012]" + Blanks(8) + Padded("item", 8) + numbers);
    EXPECT_EQ(FormatStatementLine(false, 11, 0, 3, item),
              Blanks(10) + "[0012]" + Blanks(8) + Padded("item", 8) + numbers);
}

// The line number is index + 1 even at INT_MAX, giving 2147483648, so it must be computed wider
// than int. Numbers longer than four digits widen the brackets instead of being cut.
TEST(FormatStatementLine, TheLastIndexStillGetsItsLineNumber) {
    const int last = std::numeric_limits<int>::max();
    EXPECT_EQ(FormatStatementLine(false, last, 0, 0, Statement(kStatementSpace, 0, 0, 0)),
              Blanks(10) + "[2147483648]" + Blanks(8) + "space   ");
    EXPECT_EQ(FormatStatementLine(true, last, last, 1, Statement(kStatementSpace, 0, 0, 0)),
              Blanks(7) + "[2147483648] [2147483647] space   ");
    EXPECT_EQ(FormatStatementLine(true, last, 0, last, Statement(kStatementItem, 0, 0, 0)),
              Blanks(3) + "[2147483647] [2147483648]" + Blanks(8) + "item    " +
                  "  【000000-000000-000000】  " + Blanks(56));
}

// The offset B is shown right-aligned in decimal and as 8 hex digits. A selects the type column
// ("W" for kWordType). The value C is shown in both radixes, 0x1A being 26. The text is padded to
// 56.
TEST(FormatStatementLine, NumberValueShowsOffsetTypeAndValueInBothRadixes) {
    SeqStatement set = Statement(kStatementSet, kWordType, 16, 0x1A, {}, "comment");
    std::string body = Padded("set", 8) + "         16(0x00000010)  W     " +
                       "          26(0x0000001A)  " + Padded("comment", 56);
    EXPECT_EQ(FormatStatementLine(false, 4, 2, 1, set), kPlainPrefix + body);
    EXPECT_EQ(FormatStatementLine(true, 4, 2, 1, set), kItemPrefix + body);

    // if and check show the name (the label or the check's name) last.
    SeqStatement check = Statement(kStatementCheck, 10005, 0, -1, "Check1", "unused");
    // A check shows its Name where other statements show Text. C = -1 is shown as 0xFFFFFFFF, the
    // hex of its 32-bit pattern.
    EXPECT_EQ(FormatStatementLine(false, 4, 0, 0, check),
              kPlainPrefix + Padded("check", 8) + "          0(0x00000000)  PB005" +
                  "            -1(0xFFFFFFFF)  " + Padded("Check1", 56));
}

// A non-empty TextValue is shown in quotes where the value columns would be. An if statement shows
// its Name, the label, in the text column.
TEST(FormatStatementLine, TextValueIsQuotedInPlaceOfTheNumber) {
    SeqStatement wait = Statement(kStatementWait, 116, 32, 0, {}, "note");
    wait.TextValue = "ABC";
    EXPECT_EQ(FormatStatementLine(false, 4, 0, 0, wait), kPlainPrefix + Padded("wait", 8) +
                                                             "         32(0x00000020)  C16 " +
                                                             "  \"ABC\"  " + Padded("note", 56));
    SeqStatement ifText = Statement(kStatementIf, 101, 0, 0, "L1", {});
    ifText.TextValue = "Z";
    EXPECT_EQ(FormatStatementLine(true, 4, 2, 1, ifText), kItemPrefix + Padded("if", 8) +
                                                              "          0(0x00000000)  C1  " +
                                                              "  \"Z\"  " + Padded("L1", 56));
}

// "Size=(A)" is added only when A is positive: 16 shows it, while 0 and -5 leave it out. The Name
// is padded to 16 and C is shown as "To=(C)".
TEST(FormatStatementLine, CopyStatementsShowSizeOnlyWhenLimited) {
    SeqStatement copy = Statement(kStatementMemCopy, 16, 8, 4, "MEM_B");
    std::string head =
        Padded("memcopy", 8) + "          8(0x00000008)  " + Padded("MEM_B", 16) + "  To=(4)";
    EXPECT_EQ(FormatStatementLine(false, 4, 0, 0, copy), kPlainPrefix + head + "  Size=(16)");
    copy.A = 0;
    EXPECT_EQ(FormatStatementLine(false, 4, 0, 0, copy), kPlainPrefix + head);
    copy.Type = kStatementFexCopy;
    copy.A = -5;
    EXPECT_EQ(FormatStatementLine(true, 4, 2, 0, copy), kItemPrefix + Padded("fexcopy", 8) +
                                                            "          8(0x00000008)  " +
                                                            Padded("MEM_B", 16) + "  To=(4)");
}

// One statement and the text expected after the line-number prefix, for both prefix forms.
struct LayoutCase {
    SeqStatement statement;
    std::string body;  // everything after the line-number columns
};

// Unknown and badly typed statements both render as "error" followed by their raw text. A
// statement with an empty text still gets the 56 blanks, except for space and bendian, which end
// after the keyword.
TEST(FormatStatementLine, EachKindHasItsLayout) {
    const std::string long300(300, 'x');
    const LayoutCase cases[] = {
        {Statement(kStatementComment, 0, 0, 0, {}, "hello"),
         Padded("c", 8) + "  " + Padded("hello", 56)},
        {Statement(kStatementKey, 0, 0, 0, {}, "press"),
         Padded("key", 8) + "  " + Padded("press", 56)},
        {Statement(kStatementDef, 0, 0, 0, "SHM_A", "cmt"),
         Padded("def", 8) + "  " + Padded("SHM_A", 24) + "  " + Padded("cmt", 56)},
        {Statement(kStatementLabel, 0, 0, 0, "L1", "【ラベル宣言】"),
         Padded("label", 8) + "  " + Padded("L1", 24) + "  " + Padded("【ラベル宣言】", 56)},
        {Statement(kStatementSleep, 0, 0, 500, {}, "wait"),
         Padded("sleep", 8) + "        500" + Blanks(42) + Padded("wait", 56)},
        {Statement(kStatementSpace, 0, 0, 0), Padded("space", 8)},
        {Statement(kStatementBigEndian, 0, 0, 0), Padded("bendian", 8)},
        {Statement(kStatementFor, 0, 0, 0), Padded("for", 8) + "   " + Blanks(56)},
        {Statement(kStatementUnknown, 0, 0, 0, {}, "bogus,line"),
         Padded("error", 8) + "   " + Padded("bogus,line", 56)},
        {Statement(kStatementBadType, 0, 0, 0, {}, "set,0,Q,1"),
         Padded("error", 8) + "   " + Padded("set,0,Q,1", 56)},
        // Lines have no upper size: a long text is listed whole.
        {Statement(kStatementComment, 0, 0, 0, {}, long300), Padded("c", 8) + "  " + long300},
    };
    // Each statement is formatted with the item flag both clear and set. The two lines must differ
    // only in their prefix.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatStatementLine(false, 4, 2, 1, c.statement), kPlainPrefix + c.body)
            << c.statement.Type;
        EXPECT_EQ(FormatStatementLine(true, 4, 2, 1, c.statement), kItemPrefix + c.body)
            << c.statement.Type;
    }
}

}  // namespace
}  // namespace service
