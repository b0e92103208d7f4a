/*
 * Tests the platform clock with the TZ variable set to Asia/Tokyo. ToLocalDateTime splits epoch
 * seconds into local fields, Now uses a clock set by SetClockForTesting until that clock is
 * cleared, WeekdayName returns CP932 names starting from Sunday, and FormatLocalTime lays out a
 * pattern whose %a becomes that name. The fixture restores the previous zone and clears the
 * replaced clock after each test.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace {

// Runs each test in the Japanese time zone and leaves the system clock in place afterwards.
class ClockTest : public ::testing::Test {
  protected:
    // Keeps the earlier TZ value, or its absence, so that TearDown can put it back; tzset makes
    // the C library's local-time functions use the new zone.
    void SetUp() override {
        const char* zone = getenv("TZ");
        savedZone_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "Asia/Tokyo", 1);
        tzset();
    }
    void TearDown() override {
        // Clears the test clock even when a test failed part of the way, so later tests read the
        // system clock.
        platform::SetClockForTesting(nullptr);
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::optional<std::string> savedZone_;
};

TEST_F(ClockTest, ConvertsSecondsToLocalDateTimeWithWeekday) {
    struct Case {
        std::int64_t seconds;
        int millisecond;
        platform::LocalDateTime expected;
    };
    // Weekday 0 is Sunday. Second 0 is 09:00 local because of UTC+9, and 951750000 is 2000-02-28
    // 15:00 UTC, which is midnight on the leap day in Tokyo; 4102412399 is larger than 2147483647.
    const Case cases[] = {
        {0, 0, {1970, 1, 1, 9, 0, 0, 0, 4}},                // Thursday, UTC+9
        {951750000, 999, {2000, 2, 29, 0, 0, 0, 999, 2}},   // leap day, Tuesday
        {4102412399, 5, {2099, 12, 31, 23, 59, 59, 5, 4}},  // beyond 32-bit time
    };
    for (const Case& c : cases) {
        const platform::LocalDateTime t = platform::ToLocalDateTime(c.seconds, c.millisecond);
        EXPECT_EQ(t.year, c.expected.year) << c.seconds;
        EXPECT_EQ(t.month, c.expected.month) << c.seconds;
        EXPECT_EQ(t.day, c.expected.day) << c.seconds;
        EXPECT_EQ(t.hour, c.expected.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.expected.minute) << c.seconds;
        EXPECT_EQ(t.second, c.expected.second) << c.seconds;
        EXPECT_EQ(t.millisecond, c.expected.millisecond) << c.seconds;
        EXPECT_EQ(t.weekday, c.expected.weekday) << c.seconds;
    }
}

TEST_F(ClockTest, ReplacedClockIsUsedUntilRestored) {
    const platform::LocalDateTime fixed{2024, 3, 5, 6, 7, 8, 9, 2};
    platform::SetClockForTesting([fixed] { return fixed; });
    const platform::LocalDateTime now = platform::Now();
    EXPECT_EQ(now.year, 2024);
    EXPECT_EQ(now.millisecond, 9);

    platform::SetClockForTesting(nullptr);
    // Reading the time before and after Now lets the check pass even when a minute or year
    // boundary falls during the call.
    const time_t before = time(nullptr);
    const platform::LocalDateTime system = platform::Now();
    const time_t after = time(nullptr);
    struct tm low {
    }, high{};
    localtime_r(&before, &low);
    localtime_r(&after, &high);
    EXPECT_TRUE(system.year == low.tm_year + 1900 || system.year == high.tm_year + 1900);
    EXPECT_TRUE(system.minute == low.tm_min || system.minute == high.tm_min);
    EXPECT_GE(system.millisecond, 0);
    EXPECT_LE(system.millisecond, 999);
}

TEST_F(ClockTest, WeekdayNamesAreCp932SundayFirst) {
    // 日 月 火 水 木 金 土 in code page 932.
    const std::string expected[] = {"\x93\xFA", "\x8C\x8E", "\x89\xCE", "\x90\x85",
                                    "\x96\xD8", "\x8B\xE0", "\x93\x79"};
    // Indexes outside 0 through 6, such as -1 and 7, give an empty name.
    for (int day = 0; day < 7; ++day) EXPECT_EQ(platform::WeekdayName(day), expected[day]);
    EXPECT_STREQ(platform::WeekdayName(-1), "");
    EXPECT_STREQ(platform::WeekdayName(7), "");
}

TEST_F(ClockTest, OneFormatterLaysOutDatesWithTheJapaneseWeekday) {
    struct Case {
        const char* pattern;
        std::int64_t seconds;
        std::string expected;
    };
    // The expected strings are narrow literals compiled to CP932, so "(火)" holds the same bytes
    // that WeekdayName returns; "%%" yields a single '%'.
    const Case cases[] = {
        {"%Y/%m/%d %H:%M:%S (%a)", 1709589000, "2024/03/05 06:50:00 (火)"},
        {"%Y/%m/%d (%a)  %H:%M:%S", 0, "1970/01/01 (木)  09:00:00"},
        {"100%% %a%", 951750000, "100% 火%"},  // a lone '%' at the end stays
        {"%x %Q", 0, "%x %Q"},                 // unknown fields are copied
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::FormatLocalTime(c.pattern, c.seconds), c.expected) << c.pattern;
    }
}

}  // namespace
