// The controls' own behaviour: CP932 byte limits of edits, sorted report lists,
// drop-down lists and list boxes, scroll bars that the window moves, trees.

#include "ui/controls.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include "platform/cp932.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"
#include "ui/scroll_bar.h"
#include "ui/text.h"
#include "ui/tree_view.h"

namespace {

// Texts of single-byte characters take a short way into Qt; it must end where the long one does.
TEST(Text, EverySingleByteCharacterReachesQtAsThroughTheConverter) {
    // Each byte value, lead bytes of double-byte characters included, sits between 'a' and '1'.
    // Whatever the converter makes of a lone lead byte followed by '1', ToQt must give the same
    // QString.
    for (int byte = 0; byte < 0x100; ++byte) {
        const std::string text = std::string("a") + static_cast<char>(byte) + "1";
        const std::string utf8 = platform::cp932::ToUtf8(text);
        EXPECT_EQ(ui::ToQt(text),
                  QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
            << byte;
    }
}

TEST(EditLimit, CountsCp932BytesAndNeverCutsACharacter) {
    // Each case sets before, places the cursor, inserts typed as one string and expects after.
    struct Case {
        const char* name;
        int limit;
        std::string before;  // text set by the program
        std::string typed;   // inserted as the user would
        std::string after;
        int cursor = -1;  // where the text is inserted; -1: at the end
    };
    // Worked bytes: each of 表示文字 takes two CP932 bytes, so a limit of 4 keeps two of them and a
    // limit of 3 keeps one. Half-width katakana take one byte each, so three fit in 3. With "a"
    // already there, 5 leaves 4 bytes for two characters. With "ab" and the cursor at 1, 4 leaves
    // room for one 表 between them. Eight full-width digits fill 16 exactly.
    const Case cases[] = {
        {"single-byte", 4, "", "abcdef", "abcd"},
        {"double-byte", 4, "", "表示文字", "表示"},
        {"no half character", 3, "", "表示", "表"},
        {"half-width katakana are single", 3, "", "ｶﾀｶﾅ", "ｶﾀｶ"},
        {"mixed after existing text", 5, "a", "表示文字", "a表示"},
        {"in the middle", 4, "ab", "表示", "a表b", 1},
        {"fits exactly", 16, "", "０１２３４５６７", "０１２３４５６７"},
        {"full edit takes nothing", 2, "ab", "c", "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit edit;
        // The limit is set before the program's text, which it does not cut.
        ui::LimitControlText(&edit, c.limit);
        ui::SetControlText(&edit, c.before);
        // -1 means the end, taken from the length of the text already in the edit.
        edit.setCursorPosition(c.cursor >= 0 ? c.cursor : static_cast<int>(edit.text().size()));
        int changes = 0;
        // The counter is connected after SetControlText, so only the insertion's change is
        // counted.
        QObject::connect(&edit, &QLineEdit::textChanged, [&changes] { ++changes; });
        edit.insert(ui::ToQt(c.typed));
        EXPECT_EQ(ui::FromQt(edit.text()), c.after);
        // An insertion that takes nothing is no change.
        EXPECT_EQ(changes, c.after == c.before ? 0 : 1);
    }
}

TEST(EditLimit, LimitsOnlyTheUserAndCanBeLifted) {
    QLineEdit edit;
    ui::LimitControlText(&edit, 2);
    ui::SetControlText(&edit, "longer than two");  // the program is not limited
    EXPECT_EQ(edit.text(), QStringLiteral("longer than two"));
    // The user may still shorten such a text, but not lengthen it.
    edit.end(false);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("longer than tw"));
    // The text is already far over the limit of 2 bytes, so one more letter is refused entirely.
    QTest::keyClicks(&edit, QStringLiteral("o"));
    EXPECT_EQ(edit.text(), QStringLiteral("longer than tw"));
    // Text put over a selection replaces it with as much as fits.
    edit.selectAll();
    edit.insert(ui::ToQt("表示文字"));
    // With everything selected the limit counts from an empty edit: 表示文字 is 8 bytes, and only the
    // first two-byte character fits in 2.
    EXPECT_EQ(ui::FromQt(edit.text()), "表");

    edit.clear();
    QTest::keyClicks(&edit, QStringLiteral("xyz"));
    EXPECT_EQ(edit.text(), QStringLiteral("xy"));

    // A limit of 0 lifts the limit, so a third letter now goes in.
    ui::LimitControlText(&edit, 0);
    QTest::keyClicks(&edit, QStringLiteral("z"));
    EXPECT_EQ(edit.text(), QStringLiteral("xyz"));
}

TEST(ListView, KeepsRowsSortedByTheCp932BytesOfTheFirstColumn) {
    ui::ListView list;
    list.SetSorted(true);
    list.InsertColumn(0, "ファイル名称", 320);
    list.InsertColumn(1, "サイズ", 180, ui::ColumnAlignment::Right);
    // In CP932 half-width katakana (0xB1) sort before the kanji of lead byte 0xEA,
    // the other way round from Unicode.
    for (const char* name : {"熙", "ｱ", "亜", "b", "B", "a"}) {
        // In a sorted list the row argument 0 does not decide the place. The returned row does, so
        // the second column is written there and travels with its row.
        const int row = list.InsertItem(0, name);
        list.SetItemText(row, 1, std::string("size of ") + name);
    }
    // In CP932 byte order, "B" (0x42) comes before "a" and "b", and 亜, with lead byte 0x88, comes
    // before ｱ at 0xB1.
    const std::vector<std::string> expected = {"B", "a", "b", "亜", "ｱ", "熙"};
    ASSERT_EQ(list.ItemCount(), 6);
    for (int row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.ItemText(row, 0), expected[static_cast<std::size_t>(row)]);
        EXPECT_EQ(list.ItemText(row, 1), "size of " + expected[static_cast<std::size_t>(row)]);
    }
    EXPECT_TRUE(list.item(0, 1)->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(list.columnWidth(0), 320);
}

TEST(ListView, SelectionByProgramNotifiesButEmptyingTheListDoesNot) {
    ui::ListView list;
    list.InsertColumn(0, "名称", 100);
    list.InsertItem(0, "一");
    list.InsertItem(1, "二");
    int notifications = 0;
    QObject::connect(&list, &QTableWidget::itemSelectionChanged, [&] { ++notifications; });

    EXPECT_EQ(list.SelectedRow(), -1);
    // A selection by the program moves the current row as well and notifies exactly once.
    list.SelectRow(1);
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(notifications, 1);

    // Deleting all rows also drops the selection, yet the count stays at 1.
    list.DeleteAllItems();
    EXPECT_EQ(list.ItemCount(), 0);
    EXPECT_EQ(list.SelectedRow(), -1);
    EXPECT_EQ(notifications, 1);

    // After DeleteAllColumns the list takes new columns again from index 0.
    list.InsertColumn(1, "二列目", 50);
    list.DeleteAllColumns();
    EXPECT_EQ(list.ColumnCount(), 0);
    list.InsertColumn(0, "新", 40);
    EXPECT_EQ(list.ColumnCount(), 1);
}

TEST(ComboBox, StartsWithNothingSelectedAndSelectsByProgramSilently) {
    ui::ComboBox combo;
    int notifications = 0;
    QObject::connect(&combo, &QComboBox::activated, [&] { ++notifications; });
    QObject::connect(&combo, &QComboBox::currentIndexChanged, [&] { ++notifications; });

    combo.AddString("【001】メモリ");
    combo.AddString("【002】別");
    EXPECT_EQ(combo.CurSel(), -1);
    combo.SetCurSel(1);
    EXPECT_EQ(combo.CurSel(), 1);
    combo.InsertString(0, "先頭");
    EXPECT_EQ(combo.CurSel(), 2);  // the selection stays on its item
    EXPECT_EQ(combo.Text(2), "【002】別");
    // FindStringExact matches whole texts only, so a prefix gives -1.
    EXPECT_EQ(combo.FindStringExact(0, "【001】メモリ"), 1);
    EXPECT_EQ(combo.FindStringExact(0, "【001】"), -1);
    // Index 7 is past the three items and clears the selection.
    combo.SetCurSel(7);
    EXPECT_EQ(combo.CurSel(), -1);
    combo.ResetContent();
    EXPECT_EQ(combo.Count(), 0);
    EXPECT_EQ(notifications, 0);
}

TEST(ListBox, SortsWhenAskedAndSelectsSilently) {
    ui::ListBox box;
    box.SetSorted(true);
    int notifications = 0;
    QObject::connect(&box, &QListWidget::itemSelectionChanged, [&] { ++notifications; });
    for (const char* text : {"ｳ", "b", "亜", "a"}) {
        box.AddString(text);
    }
    // Sorting uses CP932 bytes: ASCII first, then 亜, whose lead byte is below the 0xB1 range of
    // half-width katakana, then ｳ.
    EXPECT_EQ(box.Text(0), "a");
    EXPECT_EQ(box.Text(1), "b");
    EXPECT_EQ(box.Text(2), "亜");
    EXPECT_EQ(box.Text(3), "ｳ");
    EXPECT_EQ(box.CurSel(), -1);
    box.SetCurSel(2);
    EXPECT_EQ(box.CurSel(), 2);
    box.SetCurSel(-1);
    EXPECT_EQ(box.CurSel(), -1);
    // A search from index 1 does not wrap round to "a" at index 0.
    EXPECT_EQ(box.FindStringExact(1, "a"), -1);
    EXPECT_EQ(notifications, 0);
}

class ScrollBarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The ScrollInfo gives minimum 1, maximum 13, page 3 and position 4. Qt's own maximum
        // becomes 13 - 3 + 1 = 11, the last position at which a page of 3 still fits.
        bar.SetScrollInfo({1, 13, 3, 4});
        QObject::connect(&bar, &ui::ScrollBar::Scrolled,
                         [this](int code, int position) { reports.emplace_back(code, position); });
    }
    ui::ScrollBar bar{Qt::Vertical};
    std::vector<std::pair<int, int>> reports;
};

TEST_F(ScrollBarTest, AThumbOfPageThreeReachesMaxMinusTwo) {
    EXPECT_EQ(bar.minimum(), 1);
    EXPECT_EQ(bar.maximum(), 11);
    EXPECT_EQ(bar.pageStep(), 3);
    // 50 is clamped to that maximum of 11.
    bar.SetScrollPos(50);
    EXPECT_EQ(bar.ScrollPos(), 11);
    const ui::ScrollInfo info = bar.GetScrollInfo();
    EXPECT_EQ(info.max, 13);
    EXPECT_EQ(info.page, 3);
    EXPECT_EQ(info.pos, 11);
}

TEST_F(ScrollBarTest, ReportsUserActionsWithoutMovingByItself) {
    namespace code = ui::scroll_code;
    const std::pair<QAbstractSlider::SliderAction, int> cases[] = {
        {QAbstractSlider::SliderSingleStepSub, code::LineUp},
        {QAbstractSlider::SliderSingleStepAdd, code::LineDown},
        {QAbstractSlider::SliderPageStepSub, code::PageUp},
        {QAbstractSlider::SliderPageStepAdd, code::PageDown},
        {QAbstractSlider::SliderToMinimum, code::Top},
        {QAbstractSlider::SliderToMaximum, code::Bottom},
    };
    for (const auto& [action, expected] : cases) {
        SCOPED_TRACE(expected);
        reports.clear();
        // Each action gives exactly one report with its scroll code, while value and slider stay
        // at 4: moving the bar is left to whoever receives the report.
        bar.triggerAction(action);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, expected);
        EXPECT_EQ(bar.ScrollPos(), 4);
        EXPECT_EQ(bar.sliderPosition(), 4);
    }
}

TEST_F(ScrollBarTest, TheThumbIsTrackedAndReleasedAtItsPosition) {
    namespace code = ui::scroll_code;
    // Each move of a held thumb reports ThumbTrack. The release reports ThumbPosition and then
    // EndScroll at the thumb's place.
    bar.setSliderDown(true);
    bar.setSliderPosition(7);
    bar.setSliderDown(false);
    const std::vector<std::pair<int, int>> expected = {
        {code::ThumbTrack, 7}, {code::ThumbPosition, 7}, {code::EndScroll, 7}};
    EXPECT_EQ(reports, expected);
    // Nobody moved it: the thumb goes back.
    EXPECT_EQ(bar.ScrollPos(), 4);

    // A window that answers the release keeps the thumb where it says.
    QObject::connect(&bar, &ui::ScrollBar::Scrolled, [this](int scrollCode, int position) {
        if (scrollCode == code::ThumbPosition) {
            bar.SetScrollPos(position);
        }
    });
    bar.setSliderDown(true);
    bar.setSliderPosition(9);
    bar.setSliderDown(false);
    EXPECT_EQ(bar.ScrollPos(), 9);
}

// A window that sets the bar on every report, as the monitor does, leaves a dragged thumb under
// the mouse, so the release reports where the user put it.
TEST_F(ScrollBarTest, SettingTheBarWhileTheThumbIsDraggedDoesNotPullItBack) {
    namespace code = ui::scroll_code;
    QObject::connect(&bar, &ui::ScrollBar::Scrolled, [this](int scrollCode, int position) {
        // On ThumbTrack the bar is set to its current value, which must not move the thumb away
        // from the mouse while it is held.
        bar.SetScrollPos(scrollCode == code::ThumbPosition ? position : bar.ScrollPos());
    });
    bar.setSliderDown(true);
    bar.setSliderPosition(7);
    bar.setSliderPosition(9);
    EXPECT_EQ(bar.sliderPosition(), 9);
    bar.setSliderDown(false);
    const std::vector<std::pair<int, int>> expected = {{code::ThumbTrack, 7},
                                                       {code::ThumbTrack, 9},
                                                       {code::ThumbPosition, 9},
                                                       {code::EndScroll, 9}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(bar.ScrollPos(), 9);
    EXPECT_EQ(bar.value(), 9);
    EXPECT_EQ(bar.sliderPosition(), 9);
}

// Qt's "Scroll here" of the context menu sets the value without an action: it is the thumb
// released there, and the bar stays where its window says.
TEST_F(ScrollBarTest, AValueSetWithoutAnActionIsAThumbRelease) {
    namespace code = ui::scroll_code;
    // A bare setValue reports a release at 8, and with no receiver setting the bar it returns to
    // 4.
    bar.setValue(8);
    const std::vector<std::pair<int, int>> expected = {{code::ThumbPosition, 8},
                                                       {code::EndScroll, 8}};
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(bar.value(), 4);
    EXPECT_EQ(bar.sliderPosition(), 4);
}

TEST(TreeView, HoldsCp932TextsDataAndBoldItems) {
    ui::TreeView tree;
    ui::TreeItem count = tree.InsertItem("シーケンス定義数[0002]");
    ui::TreeItem item = tree.InsertItem("item 項目");
    ui::TreeItem child = tree.InsertItem("set 設定", item);
    // 1234567890123 does not fit in 32 bits, so item data keeps wider values. An item never given
    // data reads 0.
    tree.SetItemData(child, 1234567890123);
    tree.SetItemBold(item, true);

    EXPECT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(child->parent(), item);
    EXPECT_EQ(tree.ItemText(count), "シーケンス定義数[0002]");
    EXPECT_EQ(tree.ItemText(child), "set 設定");
    EXPECT_EQ(tree.ItemData(child), 1234567890123);
    EXPECT_EQ(tree.ItemData(item), 0);
    EXPECT_TRUE(tree.IsItemBold(item));
    EXPECT_FALSE(tree.IsItemBold(child));
    tree.SetItemBold(item, false);
    EXPECT_FALSE(tree.IsItemBold(item));
    tree.DeleteAllItems();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

}  // namespace
