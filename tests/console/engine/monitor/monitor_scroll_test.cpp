#include "console/engine/monitor/monitor_scroll.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace console::monitor {
namespace {

struct MoveCase {
    int count;
    bool linked;
    Half bar;
    ScrollCode code;
    int position;
    TopRows from;
    TopRows to;
};

void PrintTo(const MoveCase& c, std::ostream* out) {
    *out << c.count << " rows, " << (c.linked ? "linked" : "apart") << ", "
         << (c.bar == Half::Upper ? "upper" : "lower") << " bar, code " << static_cast<int>(c.code)
         << ", from " << c.from.Upper << "/" << c.from.Lower;
}

class MoveTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveTest, MovesTheHalves) {
    const MoveCase& c = GetParam();
    const TopRows to = MoveTops(c.linked, c.bar, c.code, c.position, c.from, c.count);
    EXPECT_EQ(to.Upper, c.to.Upper);
    EXPECT_EQ(to.Lower, c.to.Lower);
}

constexpr Half U = Half::Upper;
constexpr Half L = Half::Lower;
using C = ScrollCode;

INSTANTIATE_TEST_SUITE_P(Unlinked, MoveTest,
                         ::testing::Values(
                             // 20 rows: a half on its own never moves.
                             MoveCase{20, false, U, C::LineDown, 0, {0, 0}, {0, 0}},
                             MoveCase{20, false, L, C::PageDown, 0, {0, 0}, {0, 0}},
                             MoveCase{20, false, U, C::Bottom, 0, {0, 0}, {0, 0}},
                             // 100 rows (104 rounded): the half stops at 80.
                             MoveCase{100, false, L, C::LineDown, 0, {0, 72}, {0, 80}},
                             MoveCase{100, false, L, C::LineDown, 0, {0, 80}, {0, 80}},
                             MoveCase{100, false, U, C::LineUp, 0, {0, 0}, {0, 0}},
                             MoveCase{100, false, U, C::PageDown, 0, {64, 0}, {80, 0}},
                             MoveCase{100, false, U, C::PageUp, 0, {16, 0}, {0, 0}},
                             MoveCase{100, false, U, C::Bottom, 0, {0, 0}, {80, 0}},
                             MoveCase{100, false, L, C::Top, 0, {0, 40}, {0, 0}},
                             MoveCase{100, false, L, C::ThumbPosition, 11, {0, 0}, {0, 80}},
                             MoveCase{100, false, U, C::ThumbTrack, 5, {8, 0}, {8, 0}},
                             MoveCase{100, false, U, C::NoMove, 0, {8, 16}, {8, 16}}));

INSTANTIATE_TEST_SUITE_P(
    Linked, MoveTest,
    ::testing::Values(
        // 100 rows: the upper half stops at 56 whichever bar moves it.
        MoveCase{100, true, U, C::PageDown, 0, {0, 24}, {24, 48}},
        MoveCase{100, true, U, C::PageDown, 0, {24, 48}, {48, 72}},
        MoveCase{100, true, U, C::PageDown, 0, {48, 72}, {56, 80}},
        MoveCase{100, true, L, C::PageDown, 0, {0, 24}, {48, 72}},
        MoveCase{100, true, L, C::PageDown, 0, {48, 72}, {56, 80}},
        MoveCase{100, true, U, C::PageUp, 0, {56, 80}, {8, 32}},
        MoveCase{100, true, L, C::PageUp, 0, {56, 80}, {32, 56}},
        MoveCase{100, true, U, C::Bottom, 0, {0, 24}, {56, 80}},
        MoveCase{100, true, L, C::Top, 0, {56, 80}, {0, 24}},
        MoveCase{100, true, U, C::ThumbPosition, 3, {0, 24}, {16, 40}},
        MoveCase{100, true, L, C::ThumbPosition, 6, {0, 24}, {16, 40}},
        MoveCase{100, true, L, C::ThumbPosition, 2, {16, 40}, {0, 24}},
        // 30 rows: the upper bar moves past 24 rows, but the limit max(R - 48, 0) is 0.
        MoveCase{30, true, U, C::LineDown, 0, {0, 24}, {0, 24}},
        // 40 rows: the lower bar needs more than 48 rows for a line or a page down.
        MoveCase{40, true, L, C::LineDown, 0, {0, 24}, {0, 24}},
        MoveCase{56, true, L, C::LineDown, 0, {0, 24}, {8, 32}},
        MoveCase{56, true, U, C::PageUp, 0, {8, 32}, {0, 24}}));

TEST(LinkHalves, LinkingAndUnlinking) {
    // 30 rows: unlinking shows the same rows in both halves, linking puts the lower 24 after.
    EXPECT_EQ(LinkHalves(false, {0, 24}, 30), (TopRows{0, 0}));
    EXPECT_EQ(LinkHalves(true, {0, 0}, 30), (TopRows{0, 24}));
    // 100 rows: unlinking leaves the halves; linking keeps the upper half within the table.
    EXPECT_EQ(LinkHalves(false, {8, 32}, 100), (TopRows{8, 32}));
    EXPECT_EQ(LinkHalves(true, {80, 16}, 100), (TopRows{56, 80}));
}

TEST(UpdateLinkedCells, CellsShowingTheSameRowArePartners) {
    const auto apart = UpdateLinkedCells(0, 8);
    for (int cell = 0; cell < kCellCount; ++cell) {
        int expected = -1;
        if (cell >= 8 && cell < 24) expected = cell + 16;
        if (cell >= 24 && cell < 40) expected = cell - 16;
        EXPECT_EQ(apart[static_cast<std::size_t>(cell)], expected) << cell;
    }
    const auto same = UpdateLinkedCells(16, 16);
    EXPECT_EQ(same[0], 24);
    EXPECT_EQ(same[23], 47);
    EXPECT_EQ(same[47], 23);
    // The lower half above the upper one: its later cells show the upper half's first rows.
    const auto reversed = UpdateLinkedCells(8, 0);
    EXPECT_EQ(reversed[32], 0);
    EXPECT_EQ(reversed[0], 32);
    EXPECT_EQ(reversed[47], 15);
    EXPECT_EQ(reversed[16], -1);
    for (int link : UpdateLinkedCells(0, 24)) EXPECT_EQ(link, -1);
}

TEST(ScrollBarFor, CountsGridLinesFromOne) {
    EXPECT_EQ(ScrollBarFor(100, 0), (ScrollBarView{1, 13, 3, 1}));
    EXPECT_EQ(ScrollBarFor(100, 80), (ScrollBarView{1, 13, 3, 11}));
    EXPECT_TRUE(ScrollBarFor(100, 0).CanScroll());
    EXPECT_FALSE(ScrollBarFor(24, 0).CanScroll());
    EXPECT_EQ(ScrollBarFor(0, 0).Maximum, 1);
}

// Each bar stands at its own half's top, also right after a linked page load (lower half at row
// 24): its thumb released where it stands leaves both halves where they are, as a bar that shows
// the rows of its half must.
TEST(ScrollBarFor, ABarReleasedWhereItStandsMovesNothing) {
    for (const bool linked : {false, true}) {
        for (const TopRows tops : {TopRows{0, 0}, TopRows{0, 24}, TopRows{16, 40}, TopRows{8, 0}}) {
            if (linked && tops.Lower != tops.Upper + 24) continue;
            for (const Half half : {Half::Upper, Half::Lower}) {
                const int top = half == Half::Upper ? tops.Upper : tops.Lower;
                const int position = ScrollBarFor(100, top).Position;
                EXPECT_EQ(MoveTops(linked, half, ScrollCode::ThumbPosition, position, tops, 100),
                          tops)
                    << (linked ? "linked" : "apart") << ", tops " << tops.Upper << "/" << tops.Lower
                    << ", " << (half == Half::Upper ? "upper" : "lower");
            }
        }
    }
}

}  // namespace
}  // namespace console::monitor
