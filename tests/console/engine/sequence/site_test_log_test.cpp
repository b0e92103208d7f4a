/*
 * Checks that OneLine turns each CR, LF or CR LF pair into exactly one blank, so "\n\n" gives two
 * blanks, and leaves percent signs as they are.
 */
#include "console/engine/sequence/site_test_log.h"

#include <gtest/gtest.h>

namespace {

TEST(SiteTestLogTest, EveryLineBreakBecomesOneBlank) {
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"転送先の相対アドレス(64)は\n転送先の共有メモリサイズ",
         "転送先の相対アドレス(64)は 転送先の共有メモリサイズ"},
        {"a\r\nb", "a b"},
        {"a\rb\n", "a b "},
        {"\n\n", "  "},
        {"100% %d", "100% %d"},
    };
    for (const Case& c : cases) EXPECT_EQ(console::sequence::OneLine(c.text), c.line) << c.text;
}

}  // namespace
