/*
 * Drives Monitor over a 256-byte buffer, or over a shared memory that a second view resizes. A
 * definition page is loaded from a csv file, and OnTimer ticks read the rows into kCellCount cells
 * whose lower half starts at cell 24. TakeChanges hands out the per-cell change flags and clears
 * them. Typed values wait in their rows, marked modified, until OnBnClickedUpdateValues, a scroll,
 * or leaving a bit or text cell writes them. Address errors, text changes and failed writes are
 * checked through the site log and the dump list that LogFiles reads back.
 */
#include "console/engine/monitor/monitor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "monitor_fixture.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/shared_memory_object.h"
#include "support/memory_resizer.h"

namespace console::monitor {
namespace {

using monitor_test::BufferMemory;
using monitor_test::LogFiles;
using monitor_test::WritePage;
namespace colour = cell_colour;

// One row of each kind; cell c of the upper half shows row c.
const std::vector<std::string> kMixedPage = {
    "c offset,type,name,initial,comment",
    "0,B,Byte,0x11,cB",
    "2,W,Word,0x1234,cW",
    "4,L,Long,5,cL",
    "8,D3,Bit,1,cD",
    "16,C8,Text,INIT,cC",
    "9,PB005,Table,0x55,cP",
    "10,TB100,Conv,0x66,cT",
    "space,",
    "300,W,Far,0,cF",
};
// Cell indexes for kMixedPage. The caption line adds no row, so the nine data lines, including the
// blank from space, become rows 0 to 8 in cells 0 to 8.
enum MixedCell { kByte, kWord, kLong, kBit, kText, kTable, kConv, kBlank, kFar };

// Tests one flag bit in a cell's change mask as TakeChanges returned it.
bool Changed(const MonitorChanges& changes, int cell, std::uint8_t what) {
    return (changes.Cells[static_cast<std::size_t>(cell)] & what) != 0;
}

// Lists cells with a changed value in ascending order, so tests can compare against an exact list.
std::vector<int> ValueChanges(const MonitorChanges& changes) {
    std::vector<int> cells;
    for (int cell = 0; cell < kCellCount; ++cell) {
        if (Changed(changes, cell, MonitorChanges::kCellValue)) cells.push_back(cell);
    }
    return cells;
}

// files_ is declared first, so the site log exists before the monitor is built and outlives it.
// The monitor reads buffer_, declared before it, and gets an empty code-table source.
class MonitorTest : public ::testing::Test {
  protected:
    // Loads a page with the lower half 24 rows below the upper one and forgets the changes.
    void Load(const std::vector<std::string>& lines, bool sameScroll = true) {
        // The tick reads every row, and TakeChanges then drops the flags from loading and from
        // that tick, so a test sees only what it causes.
        ASSERT_TRUE(monitor_.LoadDefinitionPage(WritePage(files_, "page.csv", lines), sameScroll));
        monitor_.OnTimer();
        monitor_.TakeChanges();
    }
    const CellView& Cell(int cell) const { return monitor_.Cell(cell); }
    std::uint8_t& Byte(std::size_t offset) { return buffer_.bytes[offset]; }

    LogFiles files_;
    BufferMemory buffer_{256};
    Monitor monitor_{buffer_.memory, {}};
};

TEST_F(MonitorTest, APageLaysItsRowsOutInTheCells) {
    // These values show the sign and width rules: 0x80 as a byte is -128, bytes 34 12 as a word
    // are 4660, and 0x08 sets bit 3 for D3.
    Byte(0) = 0x80;
    Byte(2) = 0x34, Byte(3) = 0x12;
    Byte(8) = 0x08;
    std::memcpy(&Byte(16), "ABC", 3);
    ASSERT_TRUE(monitor_.LoadDefinitionPage(WritePage(files_, "page.csv", kMixedPage), true));
    // Ten lines give nine rows, because the caption line gives none.
    EXPECT_EQ(monitor_.Rows.Count(), 9);
    EXPECT_EQ(monitor_.ForceRefresh, 1);
    EXPECT_EQ(monitor_.LowerTopRow, 24);
    const MonitorChanges changes = monitor_.TakeChanges();
    EXPECT_TRUE(changes.UpperBar && changes.LowerBar);
    // Bar positions count 8-row steps from one: the upper top 0 gives 1, and the lower top 24
    // gives 4.
    EXPECT_EQ(monitor_.UpperBar(), (ScrollBarView{1, 2, 3, 1}));
    EXPECT_EQ(monitor_.LowerBar().Position, 4);

    // Limits fit the widest text of each type: -128 is 4 characters, -32768 is 6 and -2147483648
    // is 11. Code-table and conversion cells are read-only. kFar at 300 lies past the 256 bytes.
    // Cell 9 is beyond the nine rows, and cell 24 shows the missing row 24, so both are white and
    // disabled.
    struct Expected {
        int cell;
        std::string label, name, value;
        std::uint32_t back;
        bool enabled, readOnly;
        int limit;
    } expected[] = {
        {kByte, "B - 0", "Byte", "-128", colour::kNumber, true, false, 4},
        {kWord, "W - 2", "Word", "4660", colour::kNumber, true, false, 6},
        {kLong, "L - 4", "Long", "0", colour::kNumber, true, false, 11},
        {kBit, "D3 - 8", "Bit", "1", colour::kBit, true, false, 1},
        {kText, "C8 - 16", "Text", "ABC", colour::kText, true, false, 8},
        {kTable, "PB005 - 9", "Table", "－－－－－", colour::kCodeTable, true, true, 4},
        {kConv, "TB100 - 10", "Conv", "－－－－－", colour::kConversion, true, true, 4},
        {kBlank, "--", "", "", colour::kBlank, false, false, 0},
        {kFar, "W - 300", "Far", "ｱﾄﾞﾚｽ指定ｴﾗｰ", colour::kNumber, true, false, 6},
        {9, "", "", "", colour::kWhite, false, false, 0},
        {24, "", "", "", colour::kWhite, false, false, 0},
    };
    for (const Expected& e : expected) {
        const CellView& cell = Cell(e.cell);
        EXPECT_EQ(cell.Label, e.label) << e.cell;
        EXPECT_EQ(cell.Name, e.name) << e.cell;
        EXPECT_EQ(cell.Value, e.value) << e.cell;
        EXPECT_EQ(cell.NameBackColour, e.back) << e.cell;
        EXPECT_EQ(cell.ValueEnabled, e.enabled) << e.cell;
        // The read-only flag and the limit are checked only for enabled cells.
        if (e.enabled) {
            EXPECT_EQ(cell.ValueReadOnly, e.readOnly) << e.cell;
            EXPECT_EQ(cell.ValueLimit, e.limit) << e.cell;
        }
    }
    EXPECT_EQ(Cell(kWord).Comment, "cW");
    EXPECT_EQ(Cell(kWord).NameTextColour, colour::kWhite);

    // Radix 16 lays the cells out again at once. The label offset becomes 8 hex digits, and the
    // limits become 4 hex digits for a word and 8 for a long.
    monitor_.SetDisplayRadix(16);
    EXPECT_EQ(Cell(kWord).Label, "W - 00000002");
    EXPECT_EQ(Cell(kWord).Value, "1234");
    EXPECT_EQ(Cell(kWord).ValueLimit, 4);
    EXPECT_EQ(Cell(kLong).ValueLimit, 8);
}

TEST_F(MonitorTest, APageWithoutPathOrFileLeavesTheTableEmpty) {
    Load(kMixedPage);
    // An empty path fails and empties the table; a path to a missing file succeeds but also leaves
    // no rows.
    EXPECT_FALSE(monitor_.LoadDefinitionPage("", true));
    EXPECT_EQ(monitor_.Rows.Count(), 0);
    EXPECT_TRUE(monitor_.LoadDefinitionPage(files_ / "missing.csv", true));
    EXPECT_EQ(monitor_.Rows.Count(), 0);
    // The refresh then empties every value cell.
    monitor_.OnTimer();
    for (int cell = 0; cell < kCellCount; ++cell) EXPECT_EQ(Cell(cell).Value, "") << cell;
}

TEST_F(MonitorTest, ATickRewritesOnlyCellsWhoseValueChanged) {
    Load(kMixedPage);
    monitor_.OnTimer();
    // The memory is unchanged since Load's tick, so nothing is flagged.
    EXPECT_FALSE(monitor_.TakeChanges().Any());

    // Byte 8 was 0 at load, so setting bit 3 changes the D3 cell; the word becomes 7.
    Byte(2) = 7;
    Byte(8) = 0x08;
    monitor_.OnTimer();
    EXPECT_EQ(ValueChanges(monitor_.TakeChanges()), (std::vector<int>{kWord, kBit}));
    EXPECT_EQ(Cell(kWord).Value, "7");
    EXPECT_EQ(Cell(kBit).Value, "1");

    // Code-table and conversion cells are made again on every tick: switching the conversion
    // display on shows their texts at the next tick, without a forced refresh.
    monitor_.OnBnClickedConversionDisplay();
    monitor_.OnTimer();
    EXPECT_EQ(ValueChanges(monitor_.TakeChanges()), (std::vector<int>{kTable, kConv}));
    // With no table folders in the fixture's source, the code-table cell shows the missing-table
    // text.
    EXPECT_EQ(Cell(kTable).Value, service::kCodeTableMissingText);
    EXPECT_EQ(Cell(kConv).Value, "*** タイプ無 ***");
}

// The site log hears of a row's address error when a read of it turns into the error, and again
// only after the row was readable in between or the page was loaded anew: a row shown past the end
// no longer adds a line on every tick.
TEST_F(MonitorTest, AnAddressErrorIsLoggedOnceUntilTheRowWasReadableOrThePageIsLoaded) {
    // The 8 rows of kMixedPage that are not blank; kFar lies past the end of 256 bytes.
    constexpr int kValueRows = 8;
    // Returns an action that selects the same bytes as a memory of the given size, so rows past
    // that size become address errors without any byte changing.
    const auto size = [this](std::uint32_t bytes) {
        return [this, bytes] { buffer_.memory.Select(buffer_.bytes.data(), bytes); };
    };
    // Five ticks per step show that a row already in error logs nothing more.
    const auto ticks = [this] {
        for (int tick = 0; tick < 5; ++tick) monitor_.OnTimer();
    };
    const auto load = [this] { Load(kMixedPage); };
    struct Step {
        const char* what;
        std::function<void()> act;
        int newLines;
    };
    // kFar is already an error when the memory shrinks, so only the other seven rows add lines.
    // Once they read again, the next shrink logs those seven once more. Loading anew on the empty
    // memory logs all eight.
    const Step steps[] = {
        {"a page with a row past the end", load, 1},
        {"the row shown for several ticks", ticks, 0},
        {"forced refreshes: radix, scroll, byte order",
         [this] {
             monitor_.SetDisplayRadix(16);
             monitor_.OnVScroll(Half::Upper, ScrollCode::NoMove, 0, true);
             monitor_.SetEndianType(0);
         },
         0},
        {"the memory shrunk to nothing: every readable row turns into the error", size(0), 0},
        {"...seen by the next tick", ticks, kValueRows - 1},
        {"the memory back: the rows are readable again", size(256), 0},
        {"...seen by the next tick", ticks, 0},
        {"and gone again", size(0), 0},
        {"...once more per row that was readable", ticks, kValueRows - 1},
        {"the page loaded anew on the empty memory: one line per row", load, kValueRows},
        {"...not one per row on every tick", ticks, 0},
    };
    // Running total of expected log lines, checked after each step.
    int lines = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        lines += step.newLines;
        EXPECT_EQ(files_.LogLinesWith(kLabelMemoryRead), lines);
    }
    // The last step leaves the memory empty, so both row 0 and kFar, at 300 = 0x12C, show the
    // address error text.
    EXPECT_EQ(Cell(kByte).Value, kAddressErrorText);
    EXPECT_EQ(Cell(kFar).Value, kAddressErrorText);
    // The line names the offset that could not be read.
    EXPECT_NE(files_.Log().find(std::string(kLabelMemoryRead) + ":[-001] 0x0000012C"),
              std::string::npos)
        << files_.Log();
}

TEST_F(MonitorTest, TextCellsAreTracedAndLoggedOnceForEachNewText) {
    std::memcpy(&Byte(16), "ABC", 3);
    Load(kMixedPage);
    // Guide-message lines already written by the load are the baseline.
    const int guides = files_.LogLinesWith(kLabelGuideMessage);
    std::memcpy(&Byte(16), "XYZW", 4);
    // Two ticks on the same new text log it once: one guide line and one dump list entry.
    monitor_.OnTimer();
    monitor_.OnTimer();
    EXPECT_EQ(Cell(kText).Value, "XYZW");
    EXPECT_EQ(files_.LogLinesWith(kLabelGuideMessage), guides + 1);
    const std::string dumpList = files_.DumpList();
    // find and rfind agree only if the entry appears once.
    EXPECT_EQ(dumpList.find("[ XYZW ][0x"), dumpList.rfind("[ XYZW ][0x"));
    EXPECT_NE(dumpList.find("[ XYZW ][0x"), std::string::npos);
    // A forced refresh logs every shown text cell once more.
    monitor_.SetEndianType(1);
    EXPECT_EQ(files_.LogLinesWith(kLabelGuideMessage), guides + 2);
}

TEST_F(MonitorTest, CellsBeyondTheTableAreEmptied) {
    // All 48 rows are at offset 0 and loaded unlinked, so both halves start at row 0 and cell 40
    // shows row 16, reading byte 0.
    std::vector<std::string> full(48, "0,B,N,0,K");
    Byte(0) = 5;
    Load(full, false);
    EXPECT_EQ(Cell(40).Value, "5");
    std::vector<std::string> shorter(30, "0,B,N,0,K");
    // With 30 rows linked, cells 24 to 29 show rows 24 to 29. Cells 30 onward have no row and must
    // lose what the earlier page put there.
    Load(shorter, true);
    for (int cell = 30; cell < kCellCount; ++cell) {
        EXPECT_EQ(Cell(cell).Value, "") << cell;
        EXPECT_EQ(Cell(cell).Name, "") << cell;
        EXPECT_FALSE(Cell(cell).ValueEnabled) << cell;
    }
}

TEST_F(MonitorTest, WhileTheRefreshIsStoppedOnlyLayoutsRefresh) {
    Load(kMixedPage);
    // While stopped, ticks neither read the memory nor count TicksSinceFocus.
    monitor_.OnBnClickedRefreshStop();
    const int ticks = monitor_.TicksSinceFocus;
    Byte(2) = 9;
    monitor_.OnTimer();
    EXPECT_FALSE(monitor_.TakeChanges().Any());
    EXPECT_EQ(monitor_.TicksSinceFocus, ticks);
    // A radix change still lays the cells out and reads the memory again, so the 9 written
    // meanwhile appears as 0009 in four hex digits.
    monitor_.SetDisplayRadix(16);
    EXPECT_EQ(Cell(kWord).Value, "0009");
}

TEST_F(MonitorTest, ATypedValueWaitsInItsCellUntilItIsWritten) {
    Load(kMixedPage);
    // Typing marks the row modified and paints the name in the modified colour until the value is
    // written.
    monitor_.OnChangeValueEdit(kWord, "4660");
    EXPECT_EQ(monitor_.Rows.Rows[kWord].Modified, 1);
    EXPECT_EQ(Cell(kWord).NameBackColour, colour::kModified);
    EXPECT_TRUE(monitor_.UpdateValuesEnabled());
    Byte(2) = 1;
    // The tick keeps the typed 4660 in place of the memory's 1.
    monitor_.OnTimer();
    EXPECT_EQ(Cell(kWord).Value, "4660");
    // A radix change lays it out again in the new radix; the red mark stays.
    monitor_.SetDisplayRadix(16);
    EXPECT_EQ(Cell(kWord).Value, "1234");
    EXPECT_EQ(Cell(kWord).NameBackColour, colour::kModified);
    // The update writes 0x1234 as bytes 34 12, clears the mark and disables the button.
    monitor_.OnBnClickedUpdateValues();
    EXPECT_EQ(Byte(2), 0x34);
    EXPECT_EQ(Byte(3), 0x12);
    EXPECT_EQ(monitor_.Rows.Rows[kWord].Modified, 0);
    EXPECT_EQ(Cell(kWord).NameBackColour, colour::kNumber);
    EXPECT_FALSE(monitor_.UpdateValuesEnabled());
}

TEST_F(MonitorTest, TextsThatTheProgramPutsIntoCellsAreNotTyping) {
    Load(kMixedPage);
    {
        // While the guard from ProgramUpdate lives, these notifications count as the program's
        // own. The word is not marked, the bit is not toggled, and Refreshing is 0 once the guard
        // is gone.
        auto guard = monitor_.ProgramUpdate();
        monitor_.OnChangeValueEdit(kWord, "77");
        monitor_.OnSetFocusValueEdit(kBit, "0", true);
    }
    EXPECT_EQ(monitor_.Rows.Rows[kWord].Modified, 0);
    EXPECT_EQ(monitor_.Rows.Rows[kBit].Modified, 0);
    EXPECT_EQ(monitor_.Refreshing, 0);
}

TEST_F(MonitorTest, TypingIntoALinkedCellShowsInItsPartner) {
    // Unlinked, both halves start at row 0, so cell 24 + kWord shows the same row as kWord and
    // LinkedCell pairs them.
    Load(kMixedPage, false);
    ASSERT_EQ(monitor_.LinkedCell[kWord], 24 + kWord);
    // Typing into one cell copies the text into its partner and flags the partner's value and
    // colour too.
    monitor_.OnChangeValueEdit(kWord, "12");
    const MonitorChanges changes = monitor_.TakeChanges();
    EXPECT_TRUE(Changed(changes, 24 + kWord, MonitorChanges::kCellValue));
    EXPECT_EQ(Cell(24 + kWord).Value, "12");
    EXPECT_EQ(Cell(24 + kWord).NameBackColour, colour::kModified);
    EXPECT_EQ(Cell(kWord).NameBackColour, colour::kModified);
}

TEST_F(MonitorTest, ABitCellTogglesOnTheUsersClickAndIsWrittenOnLeaving) {
    Load(kMixedPage);
    ASSERT_EQ(Cell(kBit).Value, "0");
    // The focus coming back with the window toggles nothing.
    monitor_.OnSetFocusValueEdit(kBit, "0", false);
    EXPECT_EQ(monitor_.Rows.Rows[kBit].Modified, 0);

    // A word typed first shows that leaving the bit cell writes all pending values, not only the
    // bit.
    monitor_.OnChangeValueEdit(kWord, "3");
    // A click by the user toggles the shown bit from 0 to 1 and marks it, but writes nothing yet.
    monitor_.OnSetFocusValueEdit(kBit, "0", true);
    EXPECT_EQ(Cell(kBit).Value, "1");
    EXPECT_EQ(Cell(kBit).NameBackColour, colour::kModified);
    EXPECT_EQ(Byte(8), 0);
    // Leaving it writes it at once, with every other typed value.
    monitor_.OnKillFocusValueEdit(kBit, "1");
    // Bit 3 is set and the word 3 is written. The bit's name goes back to the bit colour, and its
    // row becomes the last focused one.
    EXPECT_EQ(Byte(8), 0x08);
    EXPECT_EQ(Byte(2), 3);
    EXPECT_EQ(Cell(kBit).NameBackColour, colour::kBit);
    EXPECT_EQ(monitor_.LastFocusedRow, kBit);
}

TEST_F(MonitorTest, LeavingACellWritesOnlyWhatTheUserChanged) {
    std::memcpy(&Byte(16), "ABC", 3);
    Load(kMixedPage);
    // A W cell: typed, left, still waiting.
    monitor_.OnChangeValueEdit(kWord, "5");
    // Leaving a word cell writes nothing; the value waits for the update button, which writes it
    // next.
    monitor_.OnKillFocusValueEdit(kWord, "5");
    EXPECT_EQ(Byte(2), 0);
    EXPECT_EQ(Cell(kWord).NameBackColour, colour::kModified);
    monitor_.OnBnClickedUpdateValues();

    // A text cell passed through without typing never writes back what it showed.
    std::memcpy(&Byte(16), "XYZ", 3);
    // Showing ABC and leaving without typing keeps the XYZ now in memory.
    monitor_.OnSetFocusValueEdit(kText, "ABC", true);
    monitor_.OnKillFocusValueEdit(kText, "ABC");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Byte(16)), 3), "XYZ");

    // Typed into, it is written on leaving, filled up with NULs.
    monitor_.OnTimer();
    monitor_.OnChangeValueEdit(kText, "QQ");
    monitor_.OnKillFocusValueEdit(kText, "QQ");
    // QQ is followed by NULs up to the eight bytes of C8; the ninth compared byte is the zero the
    // buffer started with.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Byte(16)), 9),
              std::string("QQ\0\0\0\0\0\0\0", 9));
    EXPECT_EQ(monitor_.Rows.Rows[kText].Modified, 0);
}

// Leaving a bit or text cell writes every typed value, also when that cell itself is unchanged;
// its own value is then not written back.
TEST_F(MonitorTest, LeavingAnUnchangedBitOrTextCellWritesTheOtherTypedValues) {
    // Each case leaves a cell whose own value is unchanged while a typed word waits. The bytes the
    // target changes under that cell must survive.
    struct Case {
        const char* what;
        int cell;
        bool byUser;  // false: the focus came back with the window, the bit is not toggled
        const char* shown;
    } cases[] = {
        {"text cell tabbed through", kText, true, "ABC"},
        {"bit cell the focus returned to", kBit, false, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(&Byte(16), "ABC", 3);
        Byte(8) = 0;
        Byte(2) = Byte(3) = 0;
        Load(kMixedPage);
        monitor_.OnChangeValueEdit(kWord, "4660");
        // A target writes meanwhile; the cell still shows what it read before.
        std::memcpy(&Byte(16), "XYZ", 3);
        Byte(8) = 0x08;
        // Focus and leave with the text or bit that was shown before the target wrote.
        monitor_.OnSetFocusValueEdit(c.cell, c.shown, c.byUser);
        monitor_.OnKillFocusValueEdit(c.cell, c.shown);
        // The word is written as 34 12 and its mark is cleared, while the text stays XYZ and bit 3
        // stays as the target set it.
        EXPECT_EQ(Byte(2), 0x34);
        EXPECT_EQ(Byte(3), 0x12);
        EXPECT_EQ(monitor_.Rows.Rows[kWord].Modified, 0);
        EXPECT_EQ(Cell(kWord).NameBackColour, colour::kNumber);
        EXPECT_FALSE(monitor_.UpdateValuesEnabled());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Byte(16)), 3), "XYZ");
        EXPECT_EQ(Byte(8), 0x08);
    }
}

// A C1024 row keeps every one of its 1,024 bytes, whether written on leaving the cell or by
// "入力値更新".
TEST(MonitorTextRows, AFullC1024EntryIsWrittenWithItsLastByte) {
    // Both runs share one log. Each run makes its own 2048-byte memory, so the C1024 row fits and
    // byte 1024 can be checked.
    LogFiles files;
    // 1023 a's and a final Z make exactly 1024 bytes, so losing the last byte shows as a missing
    // Z.
    std::string typed(1023, 'a');
    typed += 'Z';
    for (const bool onLeaving : {true, false}) {
        SCOPED_TRACE(onLeaving ? "left" : "written by the button");
        BufferMemory buffer(2048);
        // Filling with '-' shows where the write stops.
        std::fill(buffer.bytes.begin(), buffer.bytes.end(), std::uint8_t{'-'});
        Monitor monitor(buffer.memory, {});
        ASSERT_TRUE(monitor.LoadDefinitionPage(
            WritePage(files, "c1024.csv", {"c offset,type,name,initial,comment", "0,C1024,T,,c"}),
            true));
        EXPECT_EQ(monitor.Cell(0).ValueLimit, 1024);
        monitor.OnChangeValueEdit(0, typed);
        if (onLeaving) {
            monitor.OnKillFocusValueEdit(0, typed);
        } else {
            monitor.OnBnClickedUpdateValues();
        }
        EXPECT_EQ(std::string(buffer.bytes.begin(), buffer.bytes.begin() + 1024), typed);
        EXPECT_EQ(buffer.bytes[1024], '-');
        // The tick reads all 1024 bytes back into the cell.
        monitor.OnTimer();
        EXPECT_EQ(monitor.Cell(0).Value, typed);
    }
}

TEST_F(MonitorTest, AValueTypedForARowBeyondTheMemoryIsDroppedAndLogged) {
    Load(kMixedPage);
    // kFar at 300 lies past the 256-byte memory. The update logs one write line and drops the
    // value instead of keeping it modified.
    monitor_.OnChangeValueEdit(kFar, "1");
    monitor_.OnBnClickedUpdateValues();
    EXPECT_EQ(files_.LogLinesWith(kLabelMemoryWrite), 1);
    EXPECT_EQ(monitor_.Rows.Rows[kFar].Modified, 0);
}

TEST_F(MonitorTest, InitialValuesAreWrittenButNotIntoConvertedRows) {
    // Without a page there are no initial values, so the call returns false.
    EXPECT_FALSE(monitor_.OnBnClickedSetInitialValues());
    Load(kMixedPage);
    // The pending 9 is replaced by the initial value, so the cell ends at 5 with its mark gone.
    monitor_.OnChangeValueEdit(kLong, "9");
    ASSERT_TRUE(monitor_.OnBnClickedSetInitialValues());
    // The initial values land as 0x11, 0x1234 as 34 12, 5, bit 3 from initial 1, and INIT padded
    // with NULs to 8 bytes. Bytes 9 and 10 of the PB005 and TB100 rows stay 0 despite their
    // initials 0x55 and 0x66.
    EXPECT_EQ(Byte(0), 0x11);
    EXPECT_EQ(Byte(2), 0x34);
    EXPECT_EQ(Byte(3), 0x12);
    EXPECT_EQ(Byte(4), 5);
    EXPECT_EQ(Byte(8), 0x08);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Byte(16)), 8),
              std::string("INIT\0\0\0\0", 8));
    EXPECT_EQ(Byte(9), 0);
    EXPECT_EQ(Byte(10), 0);
    // The modified flag is cleared on all rows of the table.
    for (const MonitorRow& row : monitor_.Rows.Rows) EXPECT_EQ(row.Modified, 0);
    EXPECT_EQ(Cell(kLong).Value, "5");
    EXPECT_EQ(Cell(kLong).NameBackColour, colour::kNumber);
}

TEST_F(MonitorTest, ScrollingWritesTypedValuesBeforeTheRowsMove) {
    // With no page loaded, the scroll returns false.
    EXPECT_FALSE(monitor_.OnVScroll(Half::Upper, ScrollCode::LineDown, 0, true));
    std::vector<std::string> lines;
    // Row n reads byte n, so the label of cell 0 tells which row the upper half starts at.
    for (int row = 0; row < 100; ++row) lines.push_back(std::to_string(row) + ",B,N,0,K");
    Load(lines);
    // The typed 42 for row 3 is written before the halves move, so it reaches byte 3 and not the
    // row that cell 3 shows afterwards.
    monitor_.OnChangeValueEdit(3, "42");
    // A linked page down moves both halves 24 rows, from 0/24 to 24/48; the bars stand at 24/8 + 1
    // = 4 and 48/8 + 1 = 7.
    ASSERT_TRUE(monitor_.OnVScroll(Half::Upper, ScrollCode::PageDown, 0, true));
    EXPECT_EQ(Byte(3), 42);
    EXPECT_EQ(monitor_.UpperTopRow, 24);
    EXPECT_EQ(monitor_.LowerTopRow, 48);
    EXPECT_EQ(Cell(0).Label, "B - 24");
    const MonitorChanges changes = monitor_.TakeChanges();
    EXPECT_TRUE(changes.UpperBar && changes.LowerBar);
    EXPECT_EQ(monitor_.UpperBar().Position, 4);
    EXPECT_EQ(monitor_.LowerBar().Position, 7);

    // Apart, only the moved bar is set again.
    ASSERT_TRUE(monitor_.OnVScroll(Half::Lower, ScrollCode::LineDown, 0, false));
    EXPECT_EQ(monitor_.LowerTopRow, 56);
    const MonitorChanges apart = monitor_.TakeChanges();
    EXPECT_FALSE(apart.UpperBar);
    EXPECT_TRUE(apart.LowerBar);
}

TEST_F(MonitorTest, UnlinkingAShortPageShowsTheSameRowsInBothHalves) {
    Load(std::vector<std::string>(30, "0,B,N,0,K"));
    // With 30 rows, unlinking puts the lower half at row 0, so cell 24 repeats row 0 and the two
    // become partners. Linking again moves it back to 24 and clears the pairs.
    monitor_.OnBnClickedSameScroll(false);
    EXPECT_EQ(monitor_.LowerTopRow, 0);
    EXPECT_EQ(monitor_.LinkedCell[0], 24);
    EXPECT_EQ(Cell(24).Name, "N");
    monitor_.OnBnClickedSameScroll(true);
    EXPECT_EQ(monitor_.LowerTopRow, 24);
    EXPECT_EQ(monitor_.LinkedCell[0], -1);
}

TEST_F(MonitorTest, TheDataDisplayOpensAtTheCellThatHadTheFocus) {
    Load({"16,B,N,0,K", "26,W,N,0,K"});
    // Leaving cell 1 records row 1's offset, 26, as the data display start.
    monitor_.OnKillFocusValueEdit(1, "0");
    EXPECT_EQ(monitor_.DataDisplayStartOffset(), 26u);
    // Three ticks later the start is back at 16, the offset of row 0.
    for (int tick = 0; tick < 3; ++tick) monitor_.OnTimer();
    EXPECT_EQ(monitor_.DataDisplayStartOffset(), 16u);
}

TEST_F(MonitorTest, TheRowListGivesEveryRowInBothRadixes) {
    Byte(26) = 0x34, Byte(27) = 0x12;
    const std::string longText(1024, 'T');
    std::memcpy(&Byte(32), longText.data(), 200);
    // Each list line holds the label, name, decimal value, 0x-prefixed hex value and comment, and
    // ends in CR LF; the space row gives no line.
    Load({"26,W,N,0,K", "space,", "32,C1024,Long,0,Comment at the end", "400,B,Far,0,F"});
    console::OpenDumpListFile();
    monitor_.DumpRowsToList();
    console::CloseDumpOutput();
    // The C1024 row reaches beyond this 256-byte memory.
    EXPECT_EQ(files_.DumpList(),
              "W - 26,N,4660,0x1234,K\r\n"
              "C1024 - 32,Long,ｱﾄﾞﾚｽ指定ｴﾗｰ,ｱﾄﾞﾚｽ指定ｴﾗｰ,Comment at the end\r\n"
              "B - 400,Far,ｱﾄﾞﾚｽ指定ｴﾗｰ,0xｱﾄﾞﾚｽ指定ｴﾗｰ,F\r\n");

    // A 2048-byte memory lets the C1024 row be read in full: all 1024 characters appear in both
    // value columns, and radix 16 writes the offset as 00000000.
    BufferMemory big(2048);
    std::memcpy(big.bytes.data(), longText.data(), longText.size());
    Monitor wide(big.memory, {});
    ASSERT_TRUE(wide.LoadDefinitionPage(WritePage(files_, "wide.csv", {"0,C1024,Long,0,K"}), true));
    wide.DisplayRadix = 16;
    console::OpenDumpListFile();
    wide.DumpRowsToList();
    console::CloseDumpOutput();
    EXPECT_EQ(files_.DumpList(), "C1024 - 00000000,Long," + longText + "," + longText + ",K\r\n");
}

// A memory that a target process shares with the console, and resizes under it.
class SharedMonitorTest : public ::testing::Test {
  protected:
    // object_ opens the console's side of the shared memory, and memory_ is pointed at its view;
    // target_ then opens a second view under the same name.
    void SetUp() override {
        ASSERT_NE(object_.Open(0, 0, 1), nullptr);
        memory_.Select(object_.ViewBase, kSize);
        // The target's own view of the memory.
        ASSERT_EQ(target_.Open(name_, kSize), platform::SharedMemoryResult::Opened);
    }
    // Both views are closed before the memory and mutex names are removed.
    void TearDown() override {
        target_.Close();
        object_.Close();
        platform::SharedMemory::Remove(name_);
        platform::NamedMutex::Remove(mutex_);
    }
    // The target sets the memory's size, as ftruncate does.
    void Resize(off_t size) {
        // shm_open takes the kernel name with a leading slash; ftruncate then sets the new size
        // for both views.
        const int fd = ::shm_open(("/" + platform::KernelObjectName(name_)).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    std::uint8_t* Target() { return static_cast<std::uint8_t*>(target_.View()); }

    // 8192 bytes, so offset 8000 fits until the memory is cut to 4096.
    static constexpr std::uint32_t kSize = 8192;
    LogFiles files_;
    std::string name_ = testing_support::UniqueName("monitor_shm");
    std::string mutex_ = testing_support::UniqueName("monitor_mtx");
    // name_ and mutex_ are declared above object_, so they exist when it is built; memory_ comes
    // before monitor_ for the same reason.
    CSharedMem_Class object_{name_, mutex_, kSize};
    platform::SharedMemory target_;
    CurrentMemory memory_;
    Monitor monitor_{memory_, {}};
};

TEST_F(SharedMonitorTest, CellsFollowTheTargetAndTypedValuesReachIt) {
    ASSERT_TRUE(monitor_.LoadDefinitionPage(
        WritePage(files_, "page.csv", {"0,B,Low,0,K", "8000,W,High,0,K"}), true));
    // Bytes written through the target's view are read through the console's view on the next
    // tick.
    Target()[0] = 7;
    Target()[8000] = 0x34;
    Target()[8001] = 0x12;
    monitor_.OnTimer();
    EXPECT_EQ(monitor_.Cell(0).Value, "7");
    EXPECT_EQ(monitor_.Cell(1).Value, "4660");
    monitor_.OnChangeValueEdit(0, "-2");
    monitor_.OnBnClickedUpdateValues();
    // -2 as a byte is 0xFE, written through the console's view and read through the target's.
    EXPECT_EQ(Target()[0], 0xFE);
}

TEST_F(SharedMonitorTest, AMemoryShrunkUnderTheMonitorShowsTheAddressError) {
    ASSERT_TRUE(monitor_.LoadDefinitionPage(
        WritePage(files_, "page.csv", {"0,B,Low,0,K", "8000,W,High,0,K", "4094,L,Edge,0,K"}),
        true));
    Target()[0] = 7;
    // After the cut, byte 0 is inside and the word at 8000 is past the end. The long at 4094 needs
    // bytes up to 4097, so it crosses the end.
    Resize(4096);
    // Reading or writing the bytes beyond the new end would end the process.
    monitor_.OnTimer();
    EXPECT_EQ(monitor_.Cell(0).Value, "7");
    EXPECT_EQ(monitor_.Cell(1).Value, kAddressErrorText);
    EXPECT_EQ(monitor_.Cell(2).Value, kAddressErrorText);
    // The write past the end is dropped with one log line, and setting initial values still
    // returns true.
    monitor_.OnChangeValueEdit(1, "1");
    monitor_.OnBnClickedUpdateValues();
    EXPECT_EQ(files_.LogLinesWith(kLabelMemoryWrite), 1);
    EXPECT_TRUE(monitor_.OnBnClickedSetInitialValues());
    console::OpenDumpListFile();
    monitor_.DumpRowsToList();
    console::CloseDumpOutput();
    EXPECT_NE(files_.DumpList().find("W - 8000,High,ｱﾄﾞﾚｽ指定ｴﾗｰ"), std::string::npos);

    // Grown again, the memory shows its values.
    Resize(kSize);
    monitor_.OnTimer();
    // Truncating to 4096 dropped the bytes beyond it, so growing back reads them as 0.
    EXPECT_EQ(monitor_.Cell(1).Value, "0");
}

TEST_F(SharedMonitorTest, ATargetResizingTheMemoryInALoopNeverEndsTheMonitor) {
    ASSERT_TRUE(monitor_.LoadDefinitionPage(
        WritePage(files_, "page.csv", {"0,B,Low,0,K", "8000,W,High,0,K", "4094,L,Edge,0,K"}),
        true));
    Target()[0] = 7;
    {
        // The resizer switches the object between 4096 and kSize bytes while the monitor ticks and
        // writes, so any read or write can meet either size.
        testing_support::MemoryResizer resizer(platform::KernelObjectName(name_), {4096, kSize});
        ASSERT_TRUE(resizer.Running());
        for (int tick = 0; tick < 300; ++tick) {
            monitor_.OnTimer();
            // Before the cut the row keeps its value; past it a row shows what the memory held
            // (the value written, or 0 after a truncation) or the address error.
            ASSERT_EQ(monitor_.Cell(0).Value, "7") << tick;
            const std::string& far = monitor_.Cell(1).Value;
            ASSERT_TRUE(far == "0" || far == "1" || far == kAddressErrorText) << far;
            monitor_.OnChangeValueEdit(1, "1");
            monitor_.OnBnClickedUpdateValues();
        }
        // Stop leaves the memory at 4096, so the two far rows end in the address error.
        resizer.Stop(4096);
    }
    monitor_.OnTimer();
    EXPECT_EQ(monitor_.Cell(0).Value, "7");
    EXPECT_EQ(monitor_.Cell(1).Value, kAddressErrorText);
    EXPECT_EQ(monitor_.Cell(2).Value, kAddressErrorText);

    // Grown back, the word at 8000 reads the bytes just written, and the long at 4094 reads zeros.
    Resize(kSize);
    Target()[8000] = 0x34;
    Target()[8001] = 0x12;
    monitor_.OnTimer();
    EXPECT_EQ(monitor_.Cell(1).Value, "4660");
    EXPECT_EQ(monitor_.Cell(2).Value, "0");
}

}  // namespace
}  // namespace console::monitor
