// The data display's paging, grid, pick, byte setting and transfer, on real
// shared memories.

#include "console/engine/data_display/data_display_model.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cinttypes>
#include <filesystem>
#include <functional>

#include "console/engine/data_display/dump_lists.h"
#include "console/engine/images/defined_memories.h"
#include "platform/numbers.h"
#include "service/fake_user_interface.h"
#include "support/memory_resizer.h"
#include "support/temp_folder.h"

namespace console {
namespace {

using console_test::DefinedMemories;

// ---- Paging -------------------------------------------------------------------

enum class Command { GoTo, Back, Forward };

// As the cases show, Back and Forward move the typed offset by 256 bytes and a page holds 400, so
// a 1000-byte memory's last page starts at 600. Forward clamps to that last page (0x1F0 + 256 =
// 752 gives 600), while Back clamps only when the result holds no byte (900 - 256 = 644 stays,
// 5000 - 256 gives 600) and stops at 0 below (100 - 256 gives 0).
TEST(DataDisplayPaging, APageStartsWhereItsCommandPutsItAndNeverPastTheEndByAWrap) {
    struct Case {
        Command command;
        std::uint32_t size;
        const char* typed;
        std::optional<std::uint32_t> page;  // none: the command does nothing
    };
    const std::uint32_t kHuge = 0xFFFFFFFF;
    // Negative texts give the last page for Back and Forward and nothing for GoTo; a memory
    // smaller than a page has its last page at 0; and with a size of 0xFFFFFFFF the last page is
    // kHuge - 400 = 0xFFFFFE6F, so 0xFFFFFD00 + 256 = 0xFFFFFE00 stays while 0xFFFFFF00 + 256 is
    // clamped.
    for (const Case& c : {
             // 1000 bytes, not a multiple of the page: a page need not start at a multiple of
             // 16, and its rows may run past the end.
             Case{Command::GoTo, 1000, "0x10", 0x10},
             Case{Command::GoTo, 1000, "999", 999},
             Case{Command::GoTo, 1000, "1000", std::nullopt},  // at the size
             Case{Command::GoTo, 1000, "-1", std::nullopt},
             Case{Command::Back, 1000, "100", 0},
             Case{Command::Back, 1000, "900", 644},
             Case{Command::Back, 1000, "1200", 944},  // typed past the end, the page inside
             Case{Command::Back, 1000, "5000", 600},  // 4744 holds no byte: the last page
             Case{Command::Back, 1000, "-1", 600},
             Case{Command::Back, 1000, "-384", 600},
             Case{Command::Forward, 1000, "-384", 600},  // not 0xFFFFFF80 by a wrapped sum
             Case{Command::Forward, 1000, "0x3E7", 600},
             Case{Command::Forward, 1000, "343", 599},  // 657 bytes to the end: 256 on
             Case{Command::Forward, 1000, "344", 600},  // 656 bytes
             Case{Command::Forward, 1000, "0xFFFFFFFFFFFFFF00", 600},
             Case{Command::Forward, 1000, "0x100", 512},
             Case{Command::Forward, 1000, "0x1F0", 600},  // the last page, not 752
             Case{Command::Forward, 1000, "5000", 600},
             // Smaller than a page: 100 - 400 does not wrap to a page near 4 GiB.
             Case{Command::Forward, 100, "0", 0},
             Case{Command::Back, 100, "0x300", 0},
             Case{Command::GoTo, 0, "0", std::nullopt},
             Case{Command::Forward, 0, "0", 0},
             // 64-bit arithmetic: no sum wraps and no typed offset is cut to 32 bits.
             Case{Command::Forward, kHuge, "0xFFFFFD00", 0xFFFFFE00},
             Case{Command::Forward, kHuge, "0xFFFFFF00", kHuge - 400},
             Case{Command::Forward, kHuge, "0x100000010", kHuge - 400},
             Case{Command::Back, kHuge, "0x1FFFFFFFF", kHuge - 400},
             Case{Command::GoTo, kHuge, "0x100000010", std::nullopt},
         }) {
        std::optional<std::uint32_t> page;
        switch (c.command) {
            case Command::GoTo:
                page = PageAt(c.typed, c.size);
                break;
            case Command::Back:
                page = PageBefore(c.typed, c.size);
                break;
            case Command::Forward:
                page = PageAfter(c.typed, c.size);
                break;
        }
        // The command is printed as its enum number: 0 go to, 1 back, 2 forward.
        EXPECT_EQ(page, c.page) << static_cast<int>(c.command) << " " << c.size << " " << c.typed;
    }
    // 599 can page forward and 600 cannot, because 600 is the last page start of 1000 bytes;
    // 0xFFFFFE70 lies past 0xFFFFFE6F, the last start for that size.
    EXPECT_FALSE(CanPageForward(0xFFFFFE70, 0xFFFFFFFF)) << "0xFFFFFE70 + 400 wraps in 32 bits";
    EXPECT_TRUE(CanPageForward(599, 1000));
    EXPECT_FALSE(CanPageForward(600, 1000));
}

// The page and its selection: the selected byte lies on the page and inside the memory, or none.
TEST(DisplayPageTest, TheSelectedByteIsOnThePageAndInsideTheMemoryOrThereIsNone) {
    struct Case {
        std::uint32_t start;
        std::uint32_t size;
        std::uint32_t page;
        std::optional<std::uint32_t> selected;
    };
    // From keeps a start that lies inside the memory, even one past the last full page (999 of
    // 1000); a start at or past the end gives the last page, its first byte selected; a size of 0
    // gives page 0 with no selection.
    for (const Case& c :
         {Case{0x10, 1000, 0x10, 0x10}, Case{999, 1000, 999, 999},
          Case{1000, 1000, 600, 600},  // at the end: the last page
          Case{0xF00, 256, 0, 0}, Case{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFE6F, 0xFFFFFE6F},
          Case{0, 0, 0, std::nullopt}, Case{0x100, 0, 0, std::nullopt}}) {
        const DisplayPage page = DisplayPage::From(c.start, c.size);
        EXPECT_EQ(page.Start(), c.page) << c.start << " of " << c.size;
        EXPECT_EQ(page.Selected(), c.selected) << c.start << " of " << c.size;
    }
    EXPECT_EQ(DisplayPage().Selected(), std::nullopt);
    EXPECT_EQ(DisplayPage().SelectedRow(), -1);

    // Select takes a data row and column: (1, 3) on the page from 0x40 gives 0x40 + 16 + 3 = 0x53.
    DisplayPage page = DisplayPage::From(0x40, 100);
    EXPECT_TRUE(page.Select(1, 3));
    EXPECT_EQ(page.Selected(), 0x53u);
    EXPECT_EQ(page.SelectedRow(), 1);
    EXPECT_EQ(page.SelectedColumn(), 3);
    // (2, 4) would be 0x40 + 36 = byte 100, past a 100-byte memory; (24, 15) is on the page but
    // past the end; the other three lie outside the 25 by 16 grid.
    for (const auto& [row, column] : {std::pair{2, 4}, std::pair{24, 15}, std::pair{-1, 0},
                                      std::pair{0, 16}, std::pair{25, 0}}) {
        EXPECT_FALSE(page.Select(row, column)) << row << "," << column;
        EXPECT_EQ(page.Selected(), 0x53u) << "the selection stays";
    }
    EXPECT_TRUE(page.Select(2, 3));  // byte 99, the last one
    // 0xFFFFFFF0 + 15 = 0xFFFFFFFF, which equals the size and so is no byte of the memory.
    EXPECT_FALSE(DisplayPage::From(0xFFFFFFF0, 0xFFFFFFFF).Select(0, 15)) << "no 32-bit wrap";
}

TEST(DataDisplayValue, TypedValuesAreReadStrictly) {
    // Text is read as hex after "0x" and otherwise as decimal; a number too big for a byte is
    // accepted and only its low 8 bits are kept.
    EXPECT_EQ(ReadByteValue("0x1FF").Value, 0xFF) << "the low 8 bits are written";
    EXPECT_EQ(ReadByteValue("0x7f").Value, 0x7F);
    EXPECT_EQ(ReadByteValue("200").Value, 200);
    // Refused texts: hex without "0x", empty, a bare "0x", trailing junk and a value past 32 bits;
    // each refusal message quotes the text.
    for (const char* text : {"FF", "", "0x", "12abc", "0x100000000"}) {
        const Checked<std::uint8_t> read = ReadByteValue(text);
        EXPECT_FALSE(read.Value) << text;
        EXPECT_NE(read.Message.find(text), std::string::npos) << text;
    }
}

// ---- The window's model ---------------------------------------------------------

constexpr int kSmall = 0;   // 100 bytes
// Each constant is the index of a record in the fixture's table below, in the order given there.
constexpr int kLarge = 1;   // 0x400 bytes
constexpr int kMedium = 2;  // 0x100 bytes

class DataDisplayModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int record : {kSmall, kLarge, kMedium}) memories.FillPattern(record);
        // An empty name with a null view and size 0 leaves the model with no source until Open.
        model.Initialise("", nullptr, 0);
    }
    void Open(int record, std::uint32_t pageStart = 0) {
        // ASSERT inside a helper returns only from the helper; the calling test goes on.
        ASSERT_TRUE(model.Open(memories.Label(record), memories.View(record), memories.Size(record),
                               pageStart));
        // FullRefresh fills Cells, which the grid checks read.
        model.FullRefresh(memories.Label(record));
    }
    std::string ByteText(int record, std::uint32_t offset) const {
        // Two uppercase hex digits, the way the grid shows a byte.
        return platform::Format("%02X", memories.View(record)[offset]);
    }

    DefinedMemories memories{
        {{"小", "small", 100}, {"大", "large", 0x400}, {"中", "medium", 0x100}}};
    DataDisplayModel model{memories.table};
};

TEST_F(DataDisplayModelTest, TheGridShowsTheBytesOfThePageAndNothingPastTheEnd) {
    Open(kSmall);
    // Row 0 is the header holding the column digits, column 0 holds addresses, and the data cells
    // start at row 1, column 1.
    EXPECT_EQ(model.Cells[0][1], "0");
    EXPECT_EQ(model.Cells[0][16], "f");
    EXPECT_EQ(model.Cells[1][1], ByteText(kSmall, 0));
    // Byte 99 is data row 6, column 3 (99 = 6 × 16 + 3), so it sits at grid row 7, column 4; the
    // next cell would be byte 100, past the end.
    EXPECT_EQ(model.Cells[7][4], ByteText(kSmall, 99));  // row 7, column 4: byte 99
    EXPECT_EQ(model.Cells[7][5], "");
    EXPECT_EQ(model.Cells[25][16], "");
    const auto base = reinterpret_cast<std::uintptr_t>(memories.View(kSmall));
    // The address column shows the byte's real address in memory, not its offset.
    EXPECT_EQ(model.Cells[2][0], platform::Format("%08" PRIXPTR, base + 16));
    EXPECT_FALSE(CanPageBack(model.Page().Start()));
    EXPECT_FALSE(CanPageForward(model.Page().Start(), model.SourceSize()));
    EXPECT_EQ(model.Texts().SourceSizeDecimal, "       100");
}

TEST_F(DataDisplayModelTest, ADoubleClickPicksADataCellOnlyAndSelectsItAtOnce) {
    Open(kLarge, 0x100);
    EXPECT_FALSE(model.PickCell(0, 5)) << "header row";
    EXPECT_FALSE(model.PickCell(3, 0)) << "address column";
    EXPECT_FALSE(model.PickCell(26, 5)) << "outside the grid";

    // From page 0x100, grid (3, 6) is data row 2, column 5: 0x100 + 32 + 5 = 0x125.
    ASSERT_TRUE(model.PickCell(3, 6));  // data row 2, data column 5
    EXPECT_EQ(model.Page().Selected(), 0x125u);
    EXPECT_EQ(model.HighlightRow(), 2);
    EXPECT_EQ(model.HighlightColumn(), 5);
    EXPECT_EQ(model.Value.Text(), "0x" + ByteText(kLarge, 0x125));
    // Grid (4, 1) is 0x100 + 48 = 0x130, the second pick replacing the first.
    ASSERT_TRUE(model.PickCell(4, 1));  // a second pick before the tick wins
    EXPECT_EQ(model.Page().Selected(), 0x130u);
    EXPECT_EQ(model.Texts().SelectedOffset, "0x00000130  ( 304 )");
    model.Tick();
    EXPECT_EQ(model.Page().Selected(), 0x130u) << "the tick keeps the pick";
    EXPECT_EQ(model.Value.Text(), "0x" + ByteText(kLarge, 0x130));

    // A value being typed stays while a pick moves the selection under it.
    model.Value.Focus(true);
    model.Value.Take("0x7");
    ASSERT_TRUE(model.PickCell(1, 1));
    EXPECT_EQ(model.Value.Text(), "0x7");
    model.Value.Focus(false);

    // While the address is being edited, and after the focus left it, the tick leaves the typed
    // text alone; a pick drops it.
    model.Address.Focus(true);
    model.Address.Take("0x3");
    model.Tick();
    EXPECT_EQ(model.Address.Text(), "0x3");
    model.Address.Focus(false);
    model.Tick();
    EXPECT_EQ(model.Address.Text(), "0x3");
    ASSERT_TRUE(model.PickCell(1, 2));
    // A pick sets the address field back to the page start, written with eight hex digits.
    EXPECT_EQ(model.Address.Text(), "0x00000100");

    // Past the end of a small memory a cell is empty and picks nothing.
    Open(kSmall);
    // Grid (7, 5) is byte 100 of a 100-byte memory; the highlight stays on row 0, where Open put
    // the selection.
    EXPECT_FALSE(model.PickCell(7, 5));
    EXPECT_EQ(model.HighlightRow(), 0);
}

TEST_F(DataDisplayModelTest, PagingCommandsMoveThePageAndSelectItsFirstByte) {
    Open(kLarge);
    model.Address.Take("0x1F0");
    // 0x1F0 + 256 = 0x2F0 passes the last page start 0x400 - 400 = 0x270, so the page is clamped
    // there.
    model.PageForward();
    EXPECT_EQ(model.Page().Start(), 0x400u - 400);
    EXPECT_EQ(model.Page().Selected(), model.Page().Start());
    model.Tick();
    EXPECT_EQ(model.Address.Text(), "0x00000270");
    EXPECT_TRUE(CanPageBack(model.Page().Start()));
    EXPECT_FALSE(CanPageForward(model.Page().Start(), model.SourceSize()));

    // "指定アドレス表示" takes what the field shows at the press.
    model.Address.Focus(true);
    // An offset equal to the size holds no byte, so the press leaves the page where it was.
    model.Address.Take("0x400");  // the size: ignored
    model.Address.Focus(false);
    model.GoToAddress();
    EXPECT_EQ(model.Page().Start(), 0x270u);
    model.Address.Focus(true);
    model.Address.Take("0x3F8");
    model.GoToAddress();
    // 0x3F8 lies past the last full page start 0x270 and is still taken; the page then shows only
    // the eight bytes 0x3F8 to 0x3FF.
    EXPECT_EQ(model.Page().Start(), 0x3F8u) << "the typed offset, not the last full page";
    EXPECT_EQ(model.Page().Selected(), 0x3F8u);
    EXPECT_EQ(model.Cells[1][8], ByteText(kLarge, 0x3FF));
    EXPECT_EQ(model.Cells[1][9], "");
    // Before the next tick, the value shown (and written) is already the new byte's own.
    EXPECT_EQ(model.Value.Text(), "0x" + ByteText(kLarge, 0x3F8));

    // An opener's page start is taken as it is, too, while it lies inside the memory.
    Open(kLarge, 0x3F0);
    EXPECT_EQ(model.Page().Start(), 0x3F0u);
    EXPECT_EQ(model.Page().Selected(), 0x3F0u);
}

// Another source memory keeps the page start while it lies inside that memory; past its end, the
// memory's last page shows, its first byte selected.
TEST_F(DataDisplayModelTest, AnotherSourceKeepsThePageStartInsideItAndANullViewIsNeverShown) {
    Open(kLarge, 0x20);
    // Grid (2, 2) selects 0x20 + 17 = 0x31; the source change below puts the selection back on the
    // page start.
    ASSERT_TRUE(model.PickCell(2, 2));
    ASSERT_TRUE(model.SelectSourceMemory(memories.Label(kMedium)));
    EXPECT_EQ(model.Page().Start(), 0x20u);
    EXPECT_EQ(model.Page().Selected(), 0x20u);
    EXPECT_EQ(model.Value.Text(), "0x" + ByteText(kMedium, 0x20));

    Open(kLarge, 0x270);
    // 0x270 lies past the 0x100-byte memory, whose last page starts at 0 because it is smaller
    // than a page.
    ASSERT_TRUE(model.SelectSourceMemory(memories.Label(kMedium)));
    EXPECT_EQ(model.Page().Start(), 0u);
    EXPECT_EQ(model.Page().Selected(), 0u);
    EXPECT_EQ(model.SourceDefName, "medium");
    EXPECT_EQ(model.Cells[1][1], ByteText(kMedium, 0));
    EXPECT_EQ(model.Value.Text(), "0x" + ByteText(kMedium, 0));
    model.Tick();
    EXPECT_EQ(model.Address.Text(), "0x00000000");
    EXPECT_FALSE(CanPageBack(model.Page().Start()));

    // With the view gone, neither choosing nor opening that memory changes the source.
    memories.LoseView(kLarge);
    EXPECT_FALSE(model.SelectSourceMemory(memories.Label(kLarge)));
    EXPECT_EQ(model.SourceName, memories.Label(kMedium));
    EXPECT_FALSE(model.Open(memories.Label(kLarge), nullptr, 0x400, 0));
    EXPECT_EQ(model.SourceName, memories.Label(kMedium));
}

TEST_F(DataDisplayModelTest, SettingAByteWritesTheStrictlyReadValue) {
    Open(kLarge, 0x10);
    const std::uint8_t first = memories.View(kLarge)[0x10];
    // Untouched, the value to write is the selected byte itself.
    EXPECT_EQ(model.Value.Text(), "0x" + ByteText(kLarge, 0x10));
    // An empty string means the byte was written; a refusal comes back as its message.
    EXPECT_EQ(model.SetSelectedByte(), "");
    EXPECT_EQ(memories.View(kLarge)[0x10], first);

    model.Value.Focus(true);
    // 0x1FF writes its low 8 bits, 0xFF.
    model.Value.Take("0x1FF");
    model.Value.Focus(false);
    EXPECT_EQ(model.SetSelectedByte(), "");
    EXPECT_EQ(memories.View(kLarge)[0x10], 0xFF);

    model.Value.Focus(true);
    model.Value.Take("7E");
    model.Value.Focus(false);
    EXPECT_NE(model.SetSelectedByte(), "");
    EXPECT_EQ(memories.View(kLarge)[0x10], 0xFF) << "a refused value writes nothing";

    memories.View(kLarge)[0x11] = 0x5A;  // another process writes
    // Each tick reads the memory again, so a byte written by anyone else shows; grid (1, 2) is
    // offset 0x10 + 1.
    model.Tick();
    EXPECT_EQ(model.Cells[1][2], "5A");

    // Without a memory nothing is selected, shown red or written.
    DataDisplayModel empty{memories.table};
    empty.Initialise("", nullptr, 0);
    empty.Tick();
    EXPECT_EQ(empty.HighlightRow(), -1);
    EXPECT_EQ(empty.Texts().SelectedOffset, "");
    EXPECT_EQ(empty.Value.Text(), "");
    empty.Value.Take("0x12");
    // With no memory the offset and the size are both 0, and the refusal quotes them.
    EXPECT_EQ(empty.SetSelectedByte(),
              "設定データの相対アドレス(0)は\n"
              "共有メモリサイズ(0)より小さい値を指定してください。");
}

// An offset and a value typed, the focus gone from both fields: what ends the typed text of each.
// A field whose typed text still counts shows it after the tick; otherwise the tick shows the page
// start and the selected byte's value.
TEST_F(DataDisplayModelTest, TypedTextStaysUntilACommandUsesItOrTheUserMovesElsewhere) {
    struct Case {
        const char* name;
        const char* offset;  // typed into the address field
        // The step runs between two ticks: the first settles the typed texts with the focus gone
        // from both fields, and the second shows what the step left.
        std::function<void(DataDisplayModel&)> step;
        bool offsetKept;
        bool valueKept;
    };
    const std::string medium = memories.Label(kMedium);
    const std::string large = memories.Label(kLarge);
    const auto nothing = [](DataDisplayModel&) {};
    for (const Case& c : {
             Case{"ticks only", "0x200", nothing, true, true},
             Case{"a full refresh", "0x200", [&](auto& m) { m.FullRefresh(medium); }, true, true},
             Case{"a target chosen", "0x200", [&](auto& m) { m.SelectTargetMemory(medium); }, true,
                  true},
             Case{"指定アドレス表示", "0x200", [](auto& m) { m.GoToAddress(); }, false, false},
             // Past the end nothing moves: the value typed for the selected byte still counts.
             Case{"指定アドレス表示 past the end", "0x400", [](auto& m) { m.GoToAddress(); }, false,
                  true},
             Case{"<<", "0x200", [](auto& m) { m.PageBack(); }, false, false},
             Case{">>", "0x200", [](auto& m) { m.PageForward(); }, false, false},
             Case{"指定データ設定", "0x200", [](auto& m) { m.SetSelectedByte(); }, true, false},
             Case{"a double click", "0x200", [](auto& m) { m.PickCell(2, 2); }, false, false},
             Case{"a double click past the end", "0x200",
                  [](auto& m) { m.PickCell(kGridRows - 1, 1); }, true, true},
             Case{"another source", "0x200", [&](auto& m) { m.SelectSourceMemory(medium); }, false,
                  false},
             Case{"an opener", "0x200",
                  [&](auto& m) {
                      m.Open(large, memories.View(kLarge), 0x400, 0x20);
                      m.OpenedRefresh(large);
                  },
                  false, false},
         }) {
        // 0x300 lies inside the 0x400 bytes, so every case starts from the same page and
        // selection.
        Open(kLarge, 0x300);
        model.Address.Focus(true);
        model.Address.Take(c.offset);
        model.Address.Focus(false);
        model.Value.Focus(true);
        model.Value.Take("0x1C3");
        model.Value.Focus(false);
        model.Tick();
        c.step(model);
        model.Tick();
        const std::string pageStart = platform::Format("0x%08X", model.Page().Start());
        EXPECT_EQ(model.Address.Text(), c.offsetKept ? c.offset : pageStart) << c.name;
        const std::string byte =
            platform::Format("0x%02X", model.SourceBase[*model.Page().Selected()]);
        EXPECT_EQ(model.Value.Text(), c.valueKept ? "0x1C3" : byte) << c.name;
    }
}

TEST_F(DataDisplayModelTest, ATransferCopiesFromTheShownByteToTheEndOfTheShorterRest) {
    struct Case {
        int source;
        std::uint32_t pageStart;
        int target;
        const char* targetOffset;
        std::uint32_t length;
    };
    // Length is the smaller of what follows the page start in the source and what follows the
    // target offset: 0x400 - 0x10 = 0x3F0 against 0x100 - 0x80 = 0x80 gives 0x80; 0x100 - 0
    // against 0x400 - 0x80 gives 0x100.
    for (const Case& c : {Case{kLarge, 0x10, kMedium, "0x80", 0x80},   // the target ends first
                          Case{kMedium, 0, kLarge, "0x80", 0x100}}) {  // the source ends first
        // Refilled each round, so the second case does not copy bytes the first wrote.
        for (int record : {kSmall, kLarge, kMedium}) memories.FillPattern(record);
        Open(c.source, c.pageStart);
        model.TargetOffsetText = c.targetOffset;
        const std::string source = memories.Bytes(c.source);
        const std::string targetBefore = memories.Bytes(c.target);

        const Checked<TransferPlan> plan = model.PlanTransfer(memories.Label(c.target));
        ASSERT_TRUE(plan.Value) << plan.Message;
        EXPECT_EQ(plan.Value->Length, c.length);
        EXPECT_NE(plan.Value->Question.find(platform::Format("転送サイズ=%u", c.length)),
                  std::string::npos);
        model.Transfer(*plan.Value);
        EXPECT_EQ(memories.Bytes(c.target).substr(0x80, c.length),
                  source.substr(c.pageStart, c.length));
        // The target's bytes outside the copied range must stay as they were.
        EXPECT_EQ(memories.Bytes(c.target).substr(0, 0x80), targetBefore.substr(0, 0x80));
        EXPECT_EQ(memories.Bytes(c.target).substr(0x80 + c.length),
                  targetBefore.substr(0x80 + c.length));
    }

    // Within one memory the ranges may overlap: the copy is as through a buffer.
    Open(kLarge);
    // From page 0 to offset 1 of the same memory: the length is 0x400 - 1 = 0x3FF, and every byte
    // must move by one as if copied through a buffer, with none overwritten before it is read.
    model.TargetOffsetText = "1";
    const std::string large = memories.Bytes(kLarge);
    const Checked<TransferPlan> self = model.PlanTransfer(memories.Label(kLarge));
    ASSERT_TRUE(self.Value);
    model.Transfer(*self.Value);
    EXPECT_EQ(memories.Bytes(kLarge).substr(1), large.substr(0, 0x3FF));

    model.TargetOffsetText = "0x400";
    EXPECT_EQ(model.PlanTransfer(memories.Label(kLarge)).Message,
              "転送先の相対アドレス(1024)は\n"
              "転送先の共有メモリサイズ(1024)より小さい値を指定してください。");
    memories.LoseView(kSmall);
    model.TargetOffsetText = "0";
    // The plan is refused for a target whose view is null.
    EXPECT_FALSE(model.PlanTransfer(memories.Label(kSmall)).Value) << "a target without view";
}

TEST_F(DataDisplayModelTest, ClosingStartsTheNextOpeningOnTheFirstByteOfThePage) {
    Open(kLarge, 0x40);
    ASSERT_TRUE(model.PickCell(5, 5));
    model.Tick();
    // Both flags are set by hand so Close can be seen clearing them.
    model.KeepPlacement = model.Placed = true;
    model.Close();
    EXPECT_FALSE(model.KeepPlacement || model.Placed);
    Open(kLarge, 0x40);
    // The earlier pick at (5, 5) is forgotten; the reopened page selects its first byte, 0x40.
    EXPECT_EQ(model.Page().Selected(), 0x40u);
    EXPECT_EQ(model.HighlightRow(), 0);
}

// ---- A target resizing the memories under the window --------------------------------

// Two memories of three pages; the page shown straddles the end of the second page.
class ResizedDataDisplayTest : public ::testing::Test {
  protected:
    static constexpr int kSource = 0;
    static constexpr int kTarget = 1;
    static constexpr std::uint32_t kSize = 0x3000;
    static constexpr std::uint32_t kCut = 0x2000;
    // The page starts 0x80 bytes before kCut, so it holds bytes on both sides of the cut.
    static constexpr std::uint32_t kPage = 0x1F80;

    void SetUp() override {
        for (int record : {kSource, kTarget}) memories.FillPattern(record);
        // A copy of the pattern made before any resizing, against which every later cell is
        // checked.
        pattern = memories.Bytes(kSource);
        model.Initialise("", nullptr, 0);
        ASSERT_TRUE(model.Open(memories.Label(kSource), memories.View(kSource), kSize, kPage));
        model.FullRefresh(memories.Label(kTarget));
    }
    const std::string& Cell(std::uint32_t offset) const {
        // Valid only for offsets on the shown page: it maps an offset to data row and column, plus
        // one for the header row and the address column.
        const std::uint32_t at = offset - kPage;
        return model.Cells[1 + at / 16][1 + at % 16];
    }
    std::string Pattern(std::uint32_t offset) const {
        return platform::Format("%02X", static_cast<std::uint8_t>(pattern[offset]));
    }
    // The target writes a byte through a descriptor of its own.
    void TargetWrites(int record, std::uint32_t offset, std::uint8_t byte) const {
        // The object name is used with a leading slash, as shm_open expects for a named object.
        const int fd = ::shm_open(("/" + memories.ObjectName(record)).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, &byte, 1, offset), 1);
        ::close(fd);
    }

    testing_support::FakeUserInterface ui;
    DefinedMemories memories{{{"元", "source", kSize}, {"先", "target", kSize}}};
    DataDisplayModel model{memories.table};
    std::string pattern;
};

TEST_F(ResizedDataDisplayTest, BytesPastTheCutShowAsPastTheEndAndLiveAgainWhenTheMemoryGrows) {
    {
        testing_support::MemoryResizer resizer(memories.ObjectName(kSource), {kCut, kSize});
        ASSERT_TRUE(resizer.Running());
        for (int tick = 0; tick < 200; ++tick) {
            model.Tick();
            // Bytes before the cut lie inside every size used, so they must show the pattern on
            // every tick.
            for (std::uint32_t offset = kPage; offset < kCut; ++offset) {
                ASSERT_EQ(Cell(offset), Pattern(offset)) << offset;
            }
            for (std::uint32_t offset = kCut; offset < kPage + kDisplayPageSize; ++offset) {
                const std::string& cell = Cell(offset);
                // Past the cut a cell may show empty (past the end), 00 (the memory grown back) or
                // the pattern, and reading it must never crash the test.
                ASSERT_TRUE(cell.empty() || cell == "00" || cell == Pattern(offset)) << cell;
            }
        }
        resizer.Stop(kCut);
    }
    model.Tick();
    EXPECT_EQ(Cell(kCut - 1), Pattern(kCut - 1));
    EXPECT_EQ(Cell(kCut), "");
    EXPECT_EQ(Cell(kPage + kDisplayPageSize - 1), "");
    // Grid (10, 1) is data row 9: 0x1F80 + 0x90 = 0x2010, past the cut.
    EXPECT_FALSE(model.PickCell(10, 1)) << "a byte past the end picks nothing";

    ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kSource), kSize));
    TargetWrites(kSource, kCut + 5, 0xAB);
    model.Tick();
    // Grown back, the bytes past the cut read as zero until something writes them.
    EXPECT_EQ(Cell(kCut), "00");
    EXPECT_EQ(Cell(kCut + 5), "AB");
}

TEST_F(ResizedDataDisplayTest, TransfersAndDumpsOfAMemoryBeingResizedAreDoneOrRefused) {
    testing_support::TempFolder site;
    std::filesystem::create_directories(site.Path() / "log");
    MemoryDumpSettings dump;
    dump.MemorySize = kSize;
    dump.DumpSize = kSize;
    // The span covers the full size even while the object is smaller; the dump is expected to
    // refuse rather than read past the present end.
    const std::span<const std::uint8_t> view(memories.View(kSource), kSize);
    model.TargetOffsetText = "0";
    {
        testing_support::MemoryResizer source(memories.ObjectName(kSource), {0, kSize});
        testing_support::MemoryResizer target(memories.ObjectName(kTarget), {kCut, 0, kSize});
        ASSERT_TRUE(source.Running() && target.Running());
        for (int round = 0; round < 50; ++round) {
            const Checked<TransferPlan> plan = model.PlanTransfer(memories.Label(kTarget));
            // Transfer returns an empty string on success and a refusal message otherwise, so both
            // paths are checked the same way.
            const std::string refusal = plan.Value ? model.Transfer(*plan.Value) : plan.Message;
            EXPECT_TRUE(refusal.empty() || refusal.starts_with("転送")) << refusal;
            ui.shown.clear();
            if (!WriteMemoryDumpList(site.String(), memories.Label(kSource), view, dump, {})) {
                // A refused dump shows exactly one message on the fake user interface.
                ASSERT_EQ(ui.shown.size(), 1u);
                EXPECT_TRUE(ui.shown[0].text.starts_with("ダンプ開始位置＋ダンプサイズが"))
                    << ui.shown[0].text;
            }
        }
        source.Stop(kCut);
        target.Stop(0);
    }
    // With the target stopped at size 0, offset 0 holds no byte.
    const Checked<TransferPlan> refused = model.PlanTransfer(memories.Label(kTarget));
    EXPECT_EQ(refused.Message,
              "転送先の相対アドレス(0)は\n"
              "転送先の共有メモリサイズ(0)より小さい値を指定してください。");
    ui.shown.clear();
    EXPECT_FALSE(WriteMemoryDumpList(site.String(), memories.Label(kSource), view, dump, {}));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(
        ui.shown[0].text,
        "ダンプ開始位置＋ダンプサイズが共有メモリサイズを超えています。\n"
        "共有メモリサイズ：8192 (byte)\nダンプ開始位置：0 (byte)\nダンプサイズ：12288 (byte)");

    ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kTarget), kSize));
    const Checked<TransferPlan> plan = model.PlanTransfer(memories.Label(kTarget));
    ASSERT_TRUE(plan.Value) << plan.Message;
    // The source now ends at kCut while the target has kSize, so the length is kCut - kPage =
    // 0x80.
    EXPECT_EQ(plan.Value->Length, kCut - kPage) << "up to the source's present end";
    // Written after planning: the copy takes the memory's present bytes, so target byte 0 (offset
    // 0) becomes 0x5A.
    TargetWrites(kSource, kPage, 0x5A);
    EXPECT_EQ(model.Transfer(*plan.Value), "");
    EXPECT_EQ(memories.View(kTarget)[0], 0x5A);
}

}  // namespace
}  // namespace console
