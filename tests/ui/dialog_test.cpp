// Dialogs built from templates: controls by id, texts in CP932, notifications
// in the platform's order, Enter / Esc / close box, timers and owned windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "recording_dialog.h"
#include "ui/combo_box.h"
#include "ui/list_view.h"
#include "ui/scroll_bar.h"
#include "ui/tree_view.h"

namespace {

using ui::ControlKind;
using ui_test::RecordingDialog;
namespace style = ui::style;

// Control ids of the sample template. The recording dialog logs them in decimal, as in "1013
// clicked".
constexpr int kEdit = 1001;
constexpr int kReadOnlyEdit = 1002;
constexpr int kLabel = 1003;
constexpr int kRun = 1004;
constexpr int kRadioA = 1010;
constexpr int kRadioB = 1011;
constexpr int kRadioC = 1012;
constexpr int kRadioD = 1013;
constexpr int kCheck = 1020;
constexpr int kCombo = 1030;
constexpr int kGroup = 1040;
constexpr int kBar = 1050;
constexpr int kList = 1060;
constexpr int kTree = 1070;
constexpr int kHidden = 1090;
constexpr int kDisabled = 1091;
constexpr int kPageButton = 1095;

// A 240 by 200 dialog-unit template with one control of each kind. Group starts a new radio group,
// so A and B form one group, C and D another, and the page button and the check box each stand
// alone. withDefaultButton false takes DefaultButton off kRun.
ui::DialogTemplate Sample(bool withDefaultButton = true) {
    ui::DialogTemplate sample{"見本", 240, 200, ui::dialog_style::None, {}};
    sample.controls = {
        {kGroup, ControlKind::GroupBox, "枠", 2, 2, 120, 60},
        {kEdit, ControlKind::Edit, "初期", 10, 10, 60, 12, style::TabStop | style::Border},
        {kReadOnlyEdit, ControlKind::Edit, "", 10, 26, 60, 12,
         style::TabStop | style::Border | style::ReadOnly},
        {kLabel, ControlKind::Static, "ラベル", 80, 10, 40, 8},
        {kRun, ControlKind::PushButton, "実行", 80, 26, 40, 14,
         style::TabStop | (withDefaultButton ? style::DefaultButton : style::None)},
        {ui::kIdOk, ControlKind::PushButton, "OK", 130, 10, 40, 14, style::TabStop},
        {ui::kIdCancel, ControlKind::PushButton, "キャンセル", 130, 26, 40, 14, style::TabStop},
        {kRadioA, ControlKind::RadioButton, "A", 10, 70, 30, 10, style::TabStop | style::Group},
        {kRadioB, ControlKind::RadioButton, "B", 45, 70, 30, 10},
        {kRadioC, ControlKind::RadioButton, "C", 80, 70, 30, 10, style::TabStop | style::Group},
        {kRadioD, ControlKind::RadioButton, "D", 115, 70, 30, 10},
        {kPageButton, ControlKind::RadioButton, "1", 150, 70, 20, 12,
         style::Group | style::PushLike},
        {kCheck, ControlKind::CheckBox, "チェック", 10, 84, 60, 10, style::TabStop | style::Group},
        {kCombo, ControlKind::ComboBox, "", 10, 98, 80, 60, style::TabStop},
        {kBar, ControlKind::VScrollBar, "", 220, 0, 10, 100},
        {kList, ControlKind::ListView, "", 10, 114, 100, 40, style::SortAscending},
        {kTree, ControlKind::TreeView, "", 120, 114, 100, 40},
        {kHidden, ControlKind::Static, "隠し", 10, 160, 40, 8, style::Hidden},
        {kDisabled, ControlKind::Edit, "", 60, 160, 40, 12, style::Disabled | style::Border},
    };
    return sample;
}

class DialogTest : public ::testing::Test {
  protected:
    void SetUp() override { dialog.Create(); }

    // Shows the dialog as the active window so that focus changes happen.
    void Activate() {
        // Focus events only reach an active window. The assert makes a test stop here when the
        // platform refuses activation.
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        dialog.activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(dialog.isActiveWindow());
    }

    std::vector<std::string> log;
    RecordingDialog dialog{Sample(), log};
};

TEST_F(DialogTest, BuildsEveryControlOfTheTemplateInDialogUnits) {
    const ui::DialogUnits& units = dialog.Units();
    ASSERT_GT(units.baseX, 0);
    ASSERT_GT(units.baseY, 0);
    // The dialog's pixel size comes from the template's 240 by 200 units through the same
    // conversion as its controls.
    EXPECT_EQ(dialog.size(), QSize(units.ToPixelsX(240), units.ToPixelsY(200)));
    EXPECT_EQ(dialog.Caption(), "見本");

    struct Case {
        int id;
        bool kindMatches;
        std::string text;
    };
    // The PushLike radio button is built as a checkable QPushButton, as the checks below confirm.
    const Case cases[] = {
        {kEdit, dialog.Item<QLineEdit>(kEdit) != nullptr, "初期"},
        {kLabel, dialog.Item<QLabel>(kLabel) != nullptr, "ラベル"},
        {kRun, dialog.Item<QPushButton>(kRun) != nullptr, "実行"},
        {kRadioA, dialog.Item<QRadioButton>(kRadioA) != nullptr, "A"},
        {kPageButton, dialog.Item<QPushButton>(kPageButton) != nullptr, "1"},
        {kCheck, dialog.Item<QCheckBox>(kCheck) != nullptr, "チェック"},
        {kGroup, dialog.Item<QGroupBox>(kGroup) != nullptr, "枠"},
        {kCombo, dialog.Item<ui::ComboBox>(kCombo) != nullptr, ""},
        {kBar, dialog.Item<ui::ScrollBar>(kBar) != nullptr, ""},
        {kList, dialog.Item<ui::ListView>(kList) != nullptr, ""},
        {kTree, dialog.Item<ui::TreeView>(kTree) != nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(c.kindMatches);
        EXPECT_EQ(dialog.ItemText(c.id), c.text);
    }
    EXPECT_EQ(dialog.Item(kEdit)->geometry(), units.ToPixels(10, 10, 60, 12));
    EXPECT_EQ(dialog.Item(kList)->geometry(), units.ToPixels(10, 114, 100, 40));
    // A drop-down list is as high as its closed box; the template height is its open list.
    EXPECT_LT(dialog.Item(kCombo)->height(), units.ToPixelsY(60));
    EXPECT_EQ(dialog.Item(9999), nullptr);

    EXPECT_FALSE(dialog.IsItemShown(kHidden));
    EXPECT_TRUE(dialog.IsItemShown(kLabel));
    EXPECT_FALSE(dialog.IsItemEnabled(kDisabled));
    EXPECT_TRUE(dialog.Item<QLineEdit>(kReadOnlyEdit)->isReadOnly());
    EXPECT_TRUE(dialog.Item<QPushButton>(kPageButton)->isCheckable());
    // Creating the dialog logs only its init, and no change is reported for the edit's initial
    // text.
    EXPECT_EQ(log, std::vector<std::string>{"dialog init"});
}

TEST_F(DialogTest, TextsCrossAsCp932AndReachTheWidgetAsUnicode) {
    // The text goes to CP932 and back, and the widget holds its Unicode form, half-width katakana
    // and backslash included.
    dialog.SetItemText(kLabel, "半角ｶﾅと表\\");
    EXPECT_EQ(dialog.Item<QLabel>(kLabel)->text(), QString::fromUtf8(u8"半角ｶﾅと表\\"));
    EXPECT_EQ(dialog.ItemText(kLabel), "半角ｶﾅと表\\");

    // Text put into the widget directly reads back through ItemText as CP932, with the circled
    // digit intact.
    dialog.Item<QLineEdit>(kEdit)->setText(QString::fromUtf8(u8"入力①"));
    EXPECT_EQ(dialog.ItemText(kEdit), "入力①");
}

TEST_F(DialogTest, EnableShowAndReadOnlyActOnTheControlItself) {
    dialog.EnableItem(kEdit, false);
    dialog.ShowItem(kLabel, false);
    dialog.SetReadOnly(kEdit, true);
    EXPECT_FALSE(dialog.IsItemEnabled(kEdit));
    EXPECT_FALSE(dialog.IsItemShown(kLabel));
    EXPECT_TRUE(dialog.Item<QLineEdit>(kEdit)->isReadOnly());
    // The answers do not depend on whether the window itself is shown.
    dialog.hide();
    dialog.EnableItem(kEdit, true);
    dialog.ShowItem(kLabel, true);
    EXPECT_TRUE(dialog.IsItemEnabled(kEdit));
    EXPECT_TRUE(dialog.IsItemShown(kLabel));
}

TEST_F(DialogTest, RadioButtonsAreExclusiveWithinTheirGroupOnly) {
    // A and C lie in different groups, so both stay checked.
    dialog.CheckItem(kRadioA);
    dialog.CheckItem(kRadioC);
    EXPECT_TRUE(dialog.IsItemChecked(kRadioA));
    EXPECT_TRUE(dialog.IsItemChecked(kRadioC));

    dialog.CheckItem(kRadioB);
    EXPECT_FALSE(dialog.IsItemChecked(kRadioA));
    EXPECT_TRUE(dialog.IsItemChecked(kRadioB));
    EXPECT_TRUE(dialog.IsItemChecked(kRadioC));

    // The program may leave a group with no button checked.
    dialog.CheckItem(kRadioB, false);
    EXPECT_FALSE(dialog.IsItemChecked(kRadioA));
    EXPECT_FALSE(dialog.IsItemChecked(kRadioB));

    // A user's click checks the button and notifies; the other button of the group goes off.
    QTest::mouseClick(dialog.Item(kRadioD), Qt::LeftButton);
    EXPECT_TRUE(dialog.IsItemChecked(kRadioD));
    EXPECT_FALSE(dialog.IsItemChecked(kRadioC));
    EXPECT_EQ(log.back(), "1013 clicked");

    // The page button and the check box each start their own group, so checking them leaves D
    // checked.
    dialog.CheckItem(kPageButton);
    dialog.CheckItem(kCheck);
    EXPECT_TRUE(dialog.IsItemChecked(kPageButton));
    EXPECT_TRUE(dialog.IsItemChecked(kCheck));
    EXPECT_TRUE(dialog.IsItemChecked(kRadioD));
}

TEST_F(DialogTest, ProgramTextChangesNotifySynchronouslyAndOnlyForEdits) {
    log.clear();
    // The edit's change is logged before SetItemText returns. The static, the check box and the
    // combo that follow add nothing.
    dialog.SetItemText(kEdit, "新しい");
    ASSERT_EQ(log, std::vector<std::string>{"1001 changed"});
    dialog.SetItemText(kLabel, "静的");
    dialog.CheckItem(kCheck);
    dialog.Item<ui::ComboBox>(kCombo)->AddString("一");
    dialog.Item<ui::ComboBox>(kCombo)->SetCurSel(0);
    EXPECT_EQ(log, std::vector<std::string>{"1001 changed"});
}

TEST_F(DialogTest, FocusMovesNotifyKillFocusOfTheOldControlBeforeSetFocusOfTheNew) {
    Activate();
    dialog.FocusItem(kEdit);
    log.clear();
    // Each move logs the old control's killfocus before the new one's setfocus.
    dialog.FocusItem(kReadOnlyEdit);
    dialog.FocusItem(kCombo);
    EXPECT_EQ(log, (std::vector<std::string>{"1001 killfocus", "1002 setfocus", "1002 killfocus",
                                             "1030 setfocus"}));
}

// Records, for each SetFocus, whether the handler was told the user moved the focus.
class FocusReasonDialog final : public ui::Dialog {
  public:
    FocusReasonDialog() : ui::Dialog(Sample()) {}
    // Only SetFocus is recorded, with FocusCameFromUser read at that moment. Every notification
    // then goes to the base, so the dialog's own handling still runs.
    void OnCommand(int id, ui::Notification code) override {
        if (code == ui::Notification::SetFocus) {
            seen.push_back(std::to_string(id) + (FocusCameFromUser() ? " user" : " other"));
        }
        ui::Dialog::OnCommand(id, code);
    }
    std::vector<std::string> seen;
};

TEST(DialogFocusReason, OnlyClickTabAndBacktabCountAsTheUsersFocus) {
    FocusReasonDialog dialog;
    dialog.Create();
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    dialog.activateWindow();
    QApplication::processEvents();
    ASSERT_TRUE(dialog.isActiveWindow());
    // Neither the focus the first tab stop gets at creation nor the window's activation is the
    // user's.
    ASSERT_FALSE(dialog.seen.empty());
    for (const std::string& entry : dialog.seen) {
        EXPECT_EQ(entry, "1001 other");
    }
    dialog.seen.clear();

    // Tab moves to the read-only edit, Backtab goes back, and the click returns to the read-only
    // edit, each counted as the user's. The FocusIn with ActiveWindowFocusReason sent to the edit
    // counts as other.
    QTest::keyClick(dialog.Item(kEdit), Qt::Key_Tab);
    QTest::keyClick(dialog.Item(kReadOnlyEdit), Qt::Key_Backtab);
    QTest::mouseClick(dialog.Item(kReadOnlyEdit), Qt::LeftButton);
    // The focus coming back with the window is not the user's choice of control.
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(dialog.Item(kEdit), &back);

    EXPECT_EQ(dialog.seen,
              (std::vector<std::string>{"1002 user", "1001 user", "1002 user", "1001 other"}));
    // The flag follows the latest focus change, which was that synthetic one.
    EXPECT_FALSE(dialog.FocusCameFromUser());
}

TEST_F(DialogTest, UserActionsRaiseTheirNotifications) {
    Activate();
    auto* combo = dialog.Item<ui::ComboBox>(kCombo);
    combo->AddString("一");
    combo->AddString("二");
    auto* list = dialog.Item<ui::ListView>(kList);
    list->InsertColumn(0, "名称", 80);
    list->InsertItem(0, "行");

    log.clear();
    QTest::mouseClick(dialog.Item(kRun), Qt::LeftButton);
    QTest::mouseClick(dialog.Item(kCheck), Qt::LeftButton);
    combo->setFocus();
    // The combo logs setfocus when it gains the focus, and the Down key selects its first item and
    // reports selchange.
    QTest::keyClick(combo, Qt::Key_Down);
    list->SelectRow(0);  // a selection by the program notifies too
    const QRect cell = list->visualItemRect(list->item(0, 0));
    // Clicking the list takes the focus from the combo, yet the list view logs no setfocus. The
    // click on the row already selected adds no selchange, and only the double click is reported.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());

    // The edit focused at the start loses the focus to the clicked button; buttons
    // themselves report no focus changes.
    const std::vector<std::string> expected = {"1001 killfocus", "1004 clicked",   "1020 clicked",
                                               "1030 setfocus",  "1030 selchange", "1060 selchange",
                                               "1030 killfocus", "1060 double"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(combo->CurSel(), 0);
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndEscCancels) {
    Activate();
    dialog.FocusItem(kEdit);
    log.clear();
    // Return and keypad Enter both press the default button kRun while the edit has the focus.
    QTest::keyClick(dialog.Item(kEdit), Qt::Key_Return);
    QTest::keyClick(dialog.Item(kEdit), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(log, (std::vector<std::string>{"1004 clicked", "1004 clicked"}));

    // A disabled default button takes no Enter; OK is not pressed in its place.
    dialog.EnableItem(kRun, false);
    log.clear();
    QTest::keyClick(dialog.Item(kEdit), Qt::Key_Return);
    EXPECT_TRUE(log.empty());

    // A focused push button is the one Enter presses.
    dialog.FocusItem(ui::kIdOk);
    log.clear();
    QTest::keyClick(dialog.Item(ui::kIdOk), Qt::Key_Return);
    // OK logs as id 1, ends the dialog with result kIdOk and hides it.
    EXPECT_EQ(log, (std::vector<std::string>{"1 clicked", "dialog ok"}));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), ui::kIdOk);

    // The window is activated again because pressing OK hid it.
    Activate();
    dialog.FocusItem(kEdit);
    log.clear();
    QTest::keyClick(dialog.Item(kEdit), Qt::Key_Escape);
    // Hiding the window takes the focus from its edit.
    EXPECT_EQ(log, (std::vector<std::string>{"2 clicked", "dialog cancel", "1001 killfocus"}));
    EXPECT_EQ(dialog.result(), ui::kIdCancel);
}

TEST(DialogWithoutDefaultButton, EnterRunsOnOK) {
    std::vector<std::string> log;
    RecordingDialog dialog(Sample(false), log);
    dialog.Create();
    log.clear();
    // With no default button, Enter goes to OK, even on a window that was never shown.
    QTest::keyClick(dialog.Item(kEdit), Qt::Key_Return);
    EXPECT_EQ(log, (std::vector<std::string>{"1 clicked", "dialog ok"}));
}

TEST_F(DialogTest, TheCloseBoxGoesThroughOnCloseToTheCancelCommand) {
    Activate();
    log.clear();
    // The close box passes through OnClose to a Cancel click and then follows the same path as
    // Esc, the edit's killfocus included.
    dialog.close();
    EXPECT_EQ(log, (std::vector<std::string>{"dialog close", "2 clicked", "dialog cancel",
                                             "1001 killfocus"}));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogTest, TimersArePerIdAndKeepRunningWhileTheWindowIsHidden) {
    dialog.SetTimer(2003, 300);
    dialog.SetTimer(2011, 100);
    dialog.hide();
    EXPECT_TRUE(dialog.IsTimerRunning(2003));
    EXPECT_TRUE(dialog.IsTimerRunning(2011));
    // Killing one id leaves the others running, and a killed id can be started again.
    dialog.KillTimer(2011);
    EXPECT_TRUE(dialog.IsTimerRunning(2003));
    EXPECT_FALSE(dialog.IsTimerRunning(2011));
    dialog.SetTimer(2011, 100);
    EXPECT_TRUE(dialog.IsTimerRunning(2011));
    EXPECT_FALSE(dialog.IsTimerRunning(42));
    dialog.KillTimer(42);  // an unknown id is no error
}

TEST(OwnedWindows, AreOwnedByTheMainWindowAndDestroyedBeforeIt) {
    std::vector<std::string> log;
    RecordingDialog main(Sample(), log, "main");
    // The main window is registered before either Create, and the dialog created after it takes it
    // as owner.
    ui::SetMainWindow(&main);
    main.Create();
    auto* owned = new RecordingDialog(Sample(), log, "owned");
    owned->Create();
    main.show();
    owned->show();
    QApplication::processEvents();

    EXPECT_EQ(owned->parentWidget(), &main);
    EXPECT_TRUE(owned->isWindow());
    ASSERT_NE(owned->windowHandle(), nullptr);
    // The owned dialog stays a top-level window of its own, and its platform window is transient
    // for the main one.
    EXPECT_EQ(owned->windowHandle()->transientParent(), main.windowHandle());

    log.clear();
    main.DestroyWindow();
    std::vector<std::string> destroyed;
    // Only the destroy entries are kept: owned goes before main, and the main-window registration
    // is cleared.
    for (const std::string& entry : log) {
        if (entry.find("destroy") != std::string::npos) {
            destroyed.push_back(entry);
        }
    }
    EXPECT_EQ(destroyed, (std::vector<std::string>{"owned destroy", "main destroy"}));
    EXPECT_EQ(ui::MainWindow(), nullptr);
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(owned->isVisible());
}

TEST(OwnedWindows, AWindowCreatedWithoutMainWindowHasNoOwner) {
    std::vector<std::string> log;
    RecordingDialog lone(Sample(), log);
    lone.Create();
    EXPECT_EQ(lone.parentWidget(), nullptr);
}

TEST(DialogUnits, ScaleByAQuarterOfTheCharacterWidthAndAnEighthOfItsHeight) {
    // x = units * 7 / 4 and y = units * 15 / 8, rounded through MulDiv: 4 gives 7 and 7.5, so 8. 1
    // gives 1.75 and 1.875, so 2 and 2. 671 gives 1174.25 and 1258.125. 445 gives 778.75 and
    // 834.375.
    const ui::DialogUnits units{7, 15};
    struct Case {
        int units, x, y;
    };
    const Case cases[] = {{0, 0, 0}, {4, 7, 8}, {1, 2, 2}, {671, 1174, 1258}, {445, 779, 834}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        EXPECT_EQ(units.ToPixelsX(c.units), c.x);
        EXPECT_EQ(units.ToPixelsY(c.units), c.y);
    }
    EXPECT_EQ(ui::MulDiv(-3, 1, 2), -2);  // halves round away from zero
    // A zero divisor yields 0.
    EXPECT_EQ(ui::MulDiv(5, 1, 0), 0);
}

// Screens of 1600 x 1200 and smaller, and one right of another: a window goes inside the screen,
// moving left and up only as far as it must; one larger than the screen starts at its edge.
TEST(PlaceInside, MovesAWindowIntoTheScreenOnlyAsFarAsItMust) {
    struct Case {
        QRect frame;
        QRect screen;
        QPoint placed;
    };
    // The far corner case: 1500 + 1178 passes 1600, so x = 1600 - 1178 = 422 and y = 1200 - 950 =
    // 250. On 1280 by 1024 the result is 102 and 74. On the second screen, 1600 + 1600 - 1099 =
    // 2101, and y stays at 100 because it fits.
    const Case cases[] = {
        {{100, 80, 1178, 950}, {0, 0, 1600, 1200}, {100, 80}},      // already inside
        {{1500, 1100, 1178, 950}, {0, 0, 1600, 1200}, {422, 250}},  // past the far corner
        {{-40, -20, 400, 300}, {0, 0, 1600, 1200}, {0, 0}},         // past the near corner
        {{600, 500, 1178, 950}, {0, 0, 1280, 1024}, {102, 74}},
        {{300, 200, 1178, 950}, {0, 0, 1024, 768}, {0, 0}},  // larger than the screen
        {{3000, 100, 1099, 582}, {1600, 0, 1600, 1200}, {2101, 100}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ui::PlaceInside(c.frame, c.screen), c.placed)
            << c.frame.x() << "," << c.frame.y();
    }
}

TEST(PlaceInside, AWindowMovedPastTheScreenOpensInsideIt) {
    ui::Dialog window(ui::DialogTemplate{"placed", 200, 100, ui::dialog_style::None, {}});
    window.Create();
    const QRect screen = window.screen()->availableGeometry();
    // Only 50 pixels lie on the screen at its lower right. After show the frame must fit and touch
    // the right edge, so it moved left only as far as it had to.
    window.move(screen.right() - 50, screen.bottom() - 50);
    window.show();
    EXPECT_TRUE(screen.contains(window.frameGeometry()));
    EXPECT_EQ(window.frameGeometry().right(), screen.right());
}

}  // namespace
