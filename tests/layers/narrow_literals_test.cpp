// Every narrow literal of the project must be valid CP932. The compiler turns
// them into CP932, and the ui targets allow it to transliterate (Qt's headers
// need that), so "€" there would silently become "EUR": this check refuses any
// literal character that CP932 lacks.

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "source_scan.h"

namespace {

// UTF-8 bytes of a u8 literal: texts holding characters CP932 lacks must not be narrow here.
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// The code point that starts `bytes` as "U+XXXX", or "invalid UTF-8" when none does.
std::string DescribeCharacter(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes.empty() ? 0xFF : bytes[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead >= 0xF8 || (lead >= 0x80 && lead < 0xC0) || bytes.size() < length) {
        return "invalid UTF-8";
    }
    unsigned code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
    }
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", code);
    return text;
}

// What the strict conversion to CP932 loses of a UTF-8 text: "" when every character has a
// CP932 code, else the first one that has none ("U+20AC") or "invalid UTF-8".
std::string FirstLoss(std::string_view utf8) {
    iconv_t converter = iconv_open("CP932", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return "no CP932 converter";
    std::string in(utf8);
    std::string out(in.size() * 2 + 8, '\0');
    char* inPointer = in.data();
    std::size_t inLeft = in.size();
    char* outPointer = out.data();
    std::size_t outLeft = out.size();
    std::string loss;
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) {
        loss = errno == EILSEQ || errno == EINVAL ? DescribeCharacter({inPointer, inLeft})
                                                  : "conversion failed";
    }
    iconv_close(converter);
    return loss;
}

std::vector<std::string> LiteralFaults(const std::string& file, std::string_view source) {
    std::vector<std::string> faults;
    for (const source_scan::NarrowLiteral& literal : source_scan::Scan(source).narrowLiterals) {
        const std::string loss = FirstLoss(literal.characters);
        if (!loss.empty()) {
            faults.push_back(file + ":" + std::to_string(literal.line) + ": narrow literal " +
                             literal.spelling + " is not CP932 (" + loss + ")");
        }
    }
    return faults;
}

std::vector<std::string> Characters(std::string_view source) {
    std::vector<std::string> found;
    for (const auto& literal : source_scan::Scan(source).narrowLiterals) {
        found.push_back(literal.characters);
    }
    return found;
}

TEST(NarrowLiterals, ScannerFindsTheLiteralsTheCompilerConverts) {
    struct Case {
        std::u8string_view source;
        std::vector<std::u8string_view> characters;
    };
    const Case cases[] = {
        {u8R"(f("€", '€');)", {u8"€", u8"€"}},
        {u8R"(// "€" don't
              /* "€"
                 it's */ x = "a";)",
         {u8"a"}},
        {u8R"c(a = u8"€"; b = u"€"; c = U'€'; d = L"€"; e = u8R"x(€)x"; f = LR"(€)";)c", {}},
        {u8R"c(r = R"d(a"b)" )d"; s = "c";)c", {u8R"c(a"b)" )c", u8"c"}},
        {u8R"(s = "\x80\201\"\\\n\u20AC\U000000B5q";)", {u8"€µq"}},
        {u8"n = 1'000'000 + 0x1'F; c = 'x'; s = \"\u00e9\";", {u8"x", u8"é"}},
        {u8"// a comment continued \\\n \"€\"\ns = \"a\\\nb\";", {u8"ab"}},
        {u8R"(#include "€.h"
              #error don't
              const char* kPath = PREFIX"b"_suffix;)",
         {u8"b"}},
        {u8R"(s = "unterminated
              t = "next";)",
         {u8"unterminated", u8"next"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> expected;
        for (std::u8string_view text : c.characters) expected.push_back(Utf8(text));
        EXPECT_EQ(Characters(Utf8(c.source)), expected) << Utf8(c.source);
    }
}

TEST(NarrowLiterals, LinesAreThoseOfTheSourceAcrossSplicesAndRawStrings) {
    const std::string source = "a = \"x\\\ny\";\nb = R\"(one\ntwo)\"; c = \"z\";\n\n  d = 'q';\n";
    std::vector<int> lines;
    for (const auto& literal : source_scan::Scan(source).narrowLiterals) {
        lines.push_back(literal.line);
    }
    EXPECT_EQ(lines, (std::vector<int>{1, 3, 4, 6}));
}

TEST(NarrowLiterals, ConversionRefusesWhatCp932Lacks) {
    struct Case {
        std::u8string_view text;
        std::string loss;
    };
    const Case cases[] = {
        {u8"入力値更新 ｱｲｳ ①Ⅰ髙 ～－", ""},
        {u8"〜", ""},  // the wave dash has CP932's code 0x8160
        {u8"10 €", "U+20AC"},
        {u8"µs", "U+00B5"},
        {u8"é", "U+00E9"},
    };
    for (const Case& c : cases) EXPECT_EQ(FirstLoss(Utf8(c.text)), c.loss) << Utf8(c.text);
    EXPECT_EQ(FirstLoss("ab\xE3\x81"), "invalid UTF-8");
    EXPECT_EQ(FirstLoss("\xFF"), "invalid UTF-8");
}

TEST(NarrowLiterals, FixtureWithEuroInALiteralIsCaughtOnlyThere) {
    const std::string fixture = "tests/layers/fixtures/euro_literal.txt";
    const std::string source =
        source_scan::ReadText(std::string(ZORVEK_SOURCE_DIR) + "/" + fixture);
    ASSERT_FALSE(source.empty());
    // Outside the assertion: its arguments become a narrow literal of their own.
    const std::string expected =
        fixture + ":4: narrow literal " + Utf8(u8R"("10 €")") + " is not CP932 (U+20AC)";
    EXPECT_EQ(LiteralFaults(fixture, source), std::vector<std::string>{expected});
}

TEST(NarrowLiterals, EveryNarrowLiteralOfTheProjectIsCp932) {
    const std::string root = ZORVEK_SOURCE_DIR;
    const std::vector<std::string> sources =
        source_scan::CppSources(root, {"src", "tools", "tests", "bench", "fuzz"});
    ASSERT_FALSE(sources.empty()) << "no sources below " << root;
    std::string faults;
    for (const std::string& file : sources) {
        for (const std::string& fault :
             LiteralFaults(file, source_scan::ReadText(root + "/" + file))) {
            faults += fault + "\n";
        }
    }
    EXPECT_TRUE(faults.empty()) << faults;
}

}  // namespace
