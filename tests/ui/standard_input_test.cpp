// Keys and clicks as the platform's standard controls give them, in one window with a report
// list, a colour button beside the default button, a radio group, a check box and a tree:
// what Tab, Enter, the list keys, a double-click, a right click, a collapse and a screen
// reader's toggle do.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "recording_dialog.h"
#include "ui/color_button.h"
#include "ui/list_view.h"
#include "ui/tree_view.h"

namespace {

using ui::ControlKind;
using ui_test::RecordingDialog;
namespace style = ui::style;

constexpr int kEdit = 1001;
constexpr int kList = 1060;
constexpr int kSelect = 1004;
constexpr int kColour = 1005;
constexpr int kOther = 1006;
constexpr int kRadio1 = 1010;
constexpr int kRadio2 = 1011;
constexpr int kRadio3 = 1012;
constexpr int kCheck = 1020;
constexpr int kTree = 1070;

ui::DialogTemplate Window() {
    ui::DialogTemplate window{"標準", 300, 200, ui::dialog_style::None, {}};
    window.controls = {
        {kEdit, ControlKind::Edit, "", 5, 5, 60, 12, style::TabStop | style::Border},
        {kList, ControlKind::ListView, "", 5, 20, 200, 60, style::TabStop},
        {kSelect, ControlKind::PushButton, "選択", 210, 20, 40, 14,
         style::TabStop | style::DefaultButton},
        {kColour, ControlKind::PushButton, "変換表示", 210, 40, 40, 14, style::TabStop},
        {kOther, ControlKind::PushButton, "他", 210, 60, 40, 14, style::TabStop},
        {kRadio1, ControlKind::RadioButton, "１０進表示", 5, 85, 60, 10,
         style::TabStop | style::Group},
        {kRadio2, ControlKind::RadioButton, "１６進表示", 70, 85, 60, 10},
        {kRadio3, ControlKind::RadioButton, "８進表示", 135, 85, 60, 10},
        {kCheck, ControlKind::CheckBox, "自動実行", 5, 100, 60, 10, style::TabStop | style::Group},
        {kTree, ControlKind::TreeView, "", 5, 115, 200, 80, style::TabStop},
    };
    return window;
}

class StandardInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dialog.Create();
        ASSERT_TRUE(colours.SubclassDlgItem(kColour, dialog));
        ui::ListView& list = List();
        list.InsertColumn(0, "名称", 200);
        list.InsertColumn(1, "ｻｲｽﾞ", 60);
        list.InsertColumn(2, "日時", 150);
        for (const char* name : {"a_first.bin", "b_second.bin", "c_third.bin"}) {
            const int row = list.InsertItem(list.ItemCount(), name);
            list.SetItemText(row, 1, "1");
            list.SetItemText(row, 2, "2026/12/15 08:00:00");
        }
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(dialog.isActiveWindow());
    }

    ui::ListView& List() { return *dialog.Item<ui::ListView>(kList); }
    ui::TreeView& Tree() { return *dialog.Item<ui::TreeView>(kTree); }
    int Focused() const { return ui::ControlId(QApplication::focusWidget()); }
    // Tab from `from` as the user presses it, reaching the next tab stop.
    void TabFrom(int from, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        dialog.FocusItem(from);
        QTest::keyClick(dialog.Item(from), Qt::Key_Tab, modifiers);
    }
    std::vector<std::string> Clicks() const {
        std::vector<std::string> clicks;
        for (const std::string& entry : log) {
            if (entry.find("clicked") != std::string::npos) clicks.push_back(entry);
        }
        return clicks;
    }

    std::vector<std::string> log;
    RecordingDialog dialog{Window(), log};
    CColorButton colours;
};

// Tab and Shift+Tab hand the focus on from a report list, whatever is selected in it.
TEST_F(StandardInputTest, TabInAListReachesTheNextControlWithTheSelectionUnchanged) {
    struct Case {
        int selected;
        Qt::KeyboardModifiers modifiers;
        int expectedFocus;
    };
    for (const Case& c : {Case{-1, Qt::NoModifier, kSelect}, Case{1, Qt::NoModifier, kSelect},
                          Case{1, Qt::ShiftModifier, kEdit}, Case{2, Qt::ShiftModifier, kEdit}}) {
        SCOPED_TRACE(c.selected);
        List().SelectRow(c.selected);
        TabFrom(kList, c.modifiers);
        EXPECT_EQ(Focused(), c.expectedFocus);
        EXPECT_EQ(List().SelectedRow(), c.selected);
    }
}

// The keys of a report list: the first arrow of a list with nothing selected, Home, End, and
// typing a name after a click in another column.
TEST_F(StandardInputTest, ListKeysGoWhereAReportListGoes) {
    struct Case {
        const char* what;
        std::function<void(ui::ListView&)> before;
        std::function<void(ui::ListView&)> keys;
        int expectedRow;
    };
    const auto press = [](Qt::Key key) {
        return [key](ui::ListView& list) { QTest::keyClick(&list, key); };
    };
    const Case cases[] = {
        {"down with nothing selected", [](ui::ListView& list) { list.SelectRow(-1); },
         press(Qt::Key_Down), 0},
        {"home", [](ui::ListView& list) { list.SelectRow(2); }, press(Qt::Key_Home), 0},
        {"end", [](ui::ListView& list) { list.SelectRow(0); }, press(Qt::Key_End), 2},
        {"a name after a click in the date column",
         [](ui::ListView& list) {
             const QRect date = list.visualItemRect(list.item(2, 2));
             QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, date.center());
         },
         [](ui::ListView& list) { QTest::keyClicks(&list, QStringLiteral("b")); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.before(List());
        TabFrom(kEdit);  // the list gets the focus as the user gives it
        ASSERT_EQ(Focused(), kList);
        c.keys(List());
        EXPECT_EQ(List().SelectedRow(), c.expectedRow);
    }
}

TEST_F(StandardInputTest, AListWithNothingSelectedShowsNoCurrentRow) {
    List().SelectRow(-1);
    TabFrom(kEdit);
    EXPECT_EQ(List().SelectedRow(), -1);
    EXPECT_FALSE(List().currentIndex().isValid());
}

// A quick double-click on a colour button is the one click its first half was.
TEST_F(StandardInputTest, ADoubleClickOnAColourButtonIsOneClick) {
    QPushButton& button = *dialog.Item<QPushButton>(kColour);
    const QPoint centre = button.rect().center();
    const auto doubleClick = [&] {
        QMouseEvent event(QEvent::MouseButtonDblClick, centre, button.mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&button, &event);
    };
    struct Case {
        const char* what;
        std::function<void()> mouse;
        std::size_t clicks;
    };
    const Case cases[] = {
        {"click", [&] { QTest::mouseClick(&button, Qt::LeftButton, {}, centre); }, 1},
        {"press, release, double-click, release",
         [&] {
             QTest::mousePress(&button, Qt::LeftButton, {}, centre);
             QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
             doubleClick();
             QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
         },
         1},
        {"two slow clicks",
         [&] {
             QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
             QTest::mouseClick(&button, Qt::LeftButton, {}, centre);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.mouse();
        EXPECT_EQ(Clicks(), std::vector<std::string>(c.clicks, "1005 clicked"));
        EXPECT_FALSE(button.isDown());
    }
}

// Enter presses the focused plain push button, but an owner-drawn one never becomes the
// default: Enter there presses the default button.
TEST_F(StandardInputTest, EnterOnAColourButtonPressesTheDefaultButton) {
    for (const auto& [focused, pressed] :
         {std::pair{kColour, "1004 clicked"}, std::pair{kOther, "1006 clicked"},
          std::pair{kEdit, "1004 clicked"}}) {
        SCOPED_TRACE(focused);
        dialog.FocusItem(focused);
        log.clear();
        QTest::keyClick(dialog.Item(focused), Qt::Key_Return);
        EXPECT_EQ(Clicks(), std::vector<std::string>{pressed});
    }
}

// Tab and Shift+Tab enter a radio group at its checked button, at its first while none is.
TEST_F(StandardInputTest, TabEntersARadioGroupAtItsCheckedButton) {
    struct Case {
        const char* what;
        std::function<void()> choose;
        int expected;
    };
    const Case cases[] = {
        {"none checked", [&] { dialog.CheckItem(kRadio1, false); }, kRadio1},
        {"checked by the program", [&] { dialog.CheckItem(kRadio2); }, kRadio2},
        {"checked by a click", [&] { QTest::mouseClick(dialog.Item(kRadio3), Qt::LeftButton); },
         kRadio3},
        {"cleared again by the program", [&] { dialog.CheckItem(kRadio3, false); }, kRadio1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.choose();
        TabFrom(kOther);
        EXPECT_EQ(Focused(), c.expected);
        TabFrom(kCheck, Qt::ShiftModifier);
        EXPECT_EQ(Focused(), c.expected);
    }
}

// Every way the user turns a check box or radio button reaches the window once; the program's
// own check does not.
TEST_F(StandardInputTest, ACheckOrRadioChangeReachesTheWindowOnceWhateverTurnedIt) {
    const auto accessibleToggle = [](QWidget* control) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        accessible->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    struct Case {
        const char* what;
        int control;
        std::function<void(QWidget*)> turn;
        bool checkedAfter;
        std::size_t clicks;
    };
    const Case cases[] = {
        {"check box clicked", kCheck, [](QWidget* box) { QTest::mouseClick(box, Qt::LeftButton); },
         true, 1},
        {"check box by Space", kCheck,
         [](QWidget* box) {
             box->setFocus();
             QTest::keyClick(box, Qt::Key_Space);
         },
         false, 1},
        {"check box by a screen reader", kCheck, accessibleToggle, true, 1},
        {"check box cleared by a screen reader", kCheck, accessibleToggle, false, 1},
        {"check box by the program", kCheck, [&](QWidget*) { dialog.CheckItem(kCheck); }, true, 0},
        {"radio by a screen reader", kRadio2, accessibleToggle, true, 1},
        {"radio by the arrow key", kRadio2,
         [](QWidget* radio) {
             radio->setFocus();
             QTest::keyClick(radio, Qt::Key_Right);
         },
         false, 1},  // the next radio is checked and reports
        {"checked radio clicked again", kRadio3,
         [](QWidget* radio) { QTest::mouseClick(radio, Qt::LeftButton); }, true, 1},
        {"radio by the program", kRadio1, [&](QWidget*) { dialog.CheckItem(kRadio1); }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        c.turn(dialog.Item(c.control));
        EXPECT_EQ(dialog.IsItemChecked(c.control), c.checkedAfter);
        EXPECT_EQ(Clicks().size(), c.clicks);
    }
}

// The tree's selection is what it shows selected: a collapse moves it to the node that hides
// it, a right click only points at a node, a Ctrl+click on the selected node keeps it.
TEST_F(StandardInputTest, TheTreeKeepsATreesSelection) {
    ui::TreeView& tree = Tree();
    const ui::TreeItem first = tree.InsertItem("item 一");
    const ui::TreeItem statement = tree.InsertItem("set 設定", first);
    const ui::TreeItem second = tree.InsertItem("item 二");
    tree.InsertItem("set 二", second);
    tree.expandAll();
    const auto at = [&](ui::TreeItem item) { return tree.visualItemRect(item).center(); };

    tree.setCurrentItem(statement);
    first->setExpanded(false);
    EXPECT_EQ(tree.SelectedItem(), first);

    // A collapse that hides nothing selected leaves the selection alone.
    second->setExpanded(false);
    EXPECT_EQ(tree.SelectedItem(), first);

    QTest::mouseClick(tree.viewport(), Qt::RightButton, {}, at(second));
    EXPECT_EQ(tree.SelectedItem(), first);
    EXPECT_EQ(tree.currentItem(), first);

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, at(first));
    EXPECT_EQ(tree.SelectedItem(), first);
    EXPECT_TRUE(first->isSelected());

    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at(second));
    EXPECT_EQ(tree.SelectedItem(), second);
}

}  // namespace
