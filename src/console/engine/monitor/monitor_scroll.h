#pragma once
// Where the two halves of the monitor stand. Each half shows 24 consecutive
// rows (three grid lines of 8) from its top row, a multiple of 8; the halves
// scroll apart, each by its own bar, or together with the lower half 24 rows
// below the upper one. Cells of the two halves that show the same row are
// linked, so a value typed into one shows in the other at once.

#include <array>

namespace console::monitor {

inline constexpr int kCellCount = 48;
inline constexpr int kCellsPerHalf = 24;
inline constexpr int kRowsPerLine = 8;

enum class Half { Upper, Lower };

// Scroll codes as the bars report them; NoMove lays the monitor out again without moving.
enum class ScrollCode : int {
    LineUp = 0,
    LineDown = 1,
    PageUp = 2,
    PageDown = 3,
    ThumbPosition = 4,
    ThumbTrack = 5,
    Top = 6,
    Bottom = 7,
    EndScroll = 8,
    NoMove = 99,
};

struct TopRows {
    int Upper = 0;
    int Lower = 0;
    bool operator==(const TopRows&) const = default;
};

// What a scroll bar shows: positions count grid lines from 1, three lines are visible at once.
struct ScrollBarView {
    int Minimum = 1;
    int Maximum = 1;
    int Page = 3;
    int Position = 1;
    // A bar that cannot scroll is shown disabled rather than hidden.
    bool CanScroll() const { return Maximum - Minimum + 1 > Page; }
    bool operator==(const ScrollBarView&) const = default;
};

// The row count rounded up to whole grid lines.
int RoundedRowCount(int count);
// The bar of a half at `top` for a table of `count` rows.
ScrollBarView ScrollBarFor(int count, int top);

// The four moves of a bar of `half`; `count` is the number of rows of the table.
TopRows ScrollLineUp(bool linked, Half half, TopRows tops, int count);
TopRows ScrollLineDown(bool linked, Half half, TopRows tops, int count);
TopRows ScrollPageUp(bool linked, Half half, TopRows tops, int count);
TopRows ScrollPageDown(bool linked, Half half, TopRows tops, int count);
// Any scroll code of the bar of `half`; `position` is the thumb's for ThumbPosition.
TopRows MoveTops(bool linked, Half half, ScrollCode code, int position, TopRows tops, int count);

// The tops after the link check box changed: linked puts the lower half 24 rows below the
// upper one (within the table); unlinking a table of at most 40 rows shows the same rows in
// both halves.
TopRows LinkHalves(bool linked, TopRows tops, int count);

// For each of the 48 cells, the cell of the other half that shows the same row, or -1, for
// halves starting at rows `a` (upper) and `b` (lower).
std::array<int, kCellCount> UpdateLinkedCells(int a, int b);

// The row a cell shows.
inline int RowOfCell(TopRows tops, int cell) {
    return cell < kCellsPerHalf ? tops.Upper + cell : tops.Lower + (cell - kCellsPerHalf);
}

}  // namespace console::monitor
