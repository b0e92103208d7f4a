#include "console/engine/monitor/monitor_scroll.h"

#include <algorithm>

namespace console::monitor {

namespace {

// A half on its own moves only when the table holds more rows than a half shows.
constexpr int kUnlinkedMinimumRows = kCellsPerHalf;

int Clamp(int top, int limit) { return std::clamp(top, 0, std::max(limit, 0)); }

// Highest top of a half on its own, and of the upper half when linked.
int UnlinkedLimit(int count) { return RoundedRowCount(count) - kCellsPerHalf; }
int LinkedLimit(int count) { return RoundedRowCount(count) - 2 * kCellsPerHalf; }

int& TopOf(Half half, TopRows& tops) { return half == Half::Upper ? tops.Upper : tops.Lower; }

TopRows MoveUnlinked(Half half, TopRows tops, int count, int delta) {
    if (count <= kUnlinkedMinimumRows) return tops;
    int& top = TopOf(half, tops);
    top = Clamp(top + delta, UnlinkedLimit(count));
    return tops;
}

TopRows SetLinkedUpper(TopRows tops, int count, int upper) {
    tops.Upper = Clamp(upper, LinkedLimit(count));
    tops.Lower = tops.Upper + kCellsPerHalf;
    return tops;
}

// Both halves move by `delta` when the table has more than `minimumRows` rows.
TopRows MoveLinked(TopRows tops, int count, int delta, int minimumRows) {
    if (count <= minimumRows) return tops;
    return SetLinkedUpper(tops, count, tops.Upper + delta);
}

// The lower bar moves both halves only past two halves of rows; the upper bar past one.
int LinkedLineMinimum(Half half) { return half == Half::Upper ? 24 : 48; }

}  // namespace

int RoundedRowCount(int count) {
    return (std::max(count, 0) + kRowsPerLine - 1) / kRowsPerLine * kRowsPerLine;
}

ScrollBarView ScrollBarFor(int count, int top) {
    ScrollBarView bar;
    bar.Maximum = std::max(RoundedRowCount(count) / kRowsPerLine, bar.Minimum);
    bar.Position = top / kRowsPerLine + 1;
    return bar;
}

TopRows ScrollLineUp(bool linked, Half half, TopRows tops, int count) {
    if (!linked) return MoveUnlinked(half, tops, count, -kRowsPerLine);
    return MoveLinked(tops, count, -kRowsPerLine, LinkedLineMinimum(half));
}

TopRows ScrollLineDown(bool linked, Half half, TopRows tops, int count) {
    if (!linked) return MoveUnlinked(half, tops, count, kRowsPerLine);
    return MoveLinked(tops, count, kRowsPerLine, LinkedLineMinimum(half));
}

// Linked, a page from the upper bar goes down one half and up two; from the lower bar the
// other way round.
TopRows ScrollPageUp(bool linked, Half half, TopRows tops, int count) {
    if (!linked) return MoveUnlinked(half, tops, count, -kCellsPerHalf);
    return half == Half::Upper ? MoveLinked(tops, count, -2 * kCellsPerHalf, 48)
                               : MoveLinked(tops, count, -kCellsPerHalf, 24);
}

TopRows ScrollPageDown(bool linked, Half half, TopRows tops, int count) {
    if (!linked) return MoveUnlinked(half, tops, count, kCellsPerHalf);
    return half == Half::Upper ? MoveLinked(tops, count, kCellsPerHalf, 24)
                               : MoveLinked(tops, count, 2 * kCellsPerHalf, 48);
}

TopRows MoveTops(bool linked, Half half, ScrollCode code, int position, TopRows tops, int count) {
    const int thumbTop = kRowsPerLine * (std::max(position, 1) - 1);
    switch (code) {
        case ScrollCode::LineUp:
            return ScrollLineUp(linked, half, tops, count);
        case ScrollCode::LineDown:
            return ScrollLineDown(linked, half, tops, count);
        case ScrollCode::PageUp:
            return ScrollPageUp(linked, half, tops, count);
        case ScrollCode::PageDown:
            return ScrollPageDown(linked, half, tops, count);
        case ScrollCode::ThumbPosition:
            if (linked) {
                return SetLinkedUpper(tops, count,
                                      half == Half::Upper ? thumbTop : thumbTop - kCellsPerHalf);
            }
            return MoveUnlinked(half, tops, count, thumbTop - TopOf(half, tops));
        case ScrollCode::Top:
            if (linked) return SetLinkedUpper(tops, count, 0);
            return MoveUnlinked(half, tops, count, -TopOf(half, tops));
        case ScrollCode::Bottom:
            if (linked) return SetLinkedUpper(tops, count, LinkedLimit(count));
            return MoveUnlinked(half, tops, count, UnlinkedLimit(count) - TopOf(half, tops));
        default:
            return tops;
    }
}

TopRows LinkHalves(bool linked, TopRows tops, int count) {
    if (linked) return SetLinkedUpper(tops, count, tops.Upper);
    if (RoundedRowCount(count) < 2 * kCellsPerHalf) tops.Lower = tops.Upper;
    return tops;
}

std::array<int, kCellCount> UpdateLinkedCells(int a, int b) {
    std::array<int, kCellCount> linked;
    linked.fill(-1);
    const int low = std::min(a, b);
    const int high = std::max(a, b);
    if (high - low >= kCellsPerHalf) return linked;
    const int distance = high - low;
    // The half that starts lower shows the rows of the other half's first cells further on.
    const int lowFirstCell = a <= b ? 0 : kCellsPerHalf;
    const int highFirstCell = a <= b ? kCellsPerHalf : 0;
    for (int j = 0; j <= kCellsPerHalf - 1 - distance; ++j) {
        const int lowCell = lowFirstCell + distance + j;
        const int highCell = highFirstCell + j;
        linked[static_cast<std::size_t>(lowCell)] = highCell;
        linked[static_cast<std::size_t>(highCell)] = lowCell;
    }
    return linked;
}

}  // namespace console::monitor
