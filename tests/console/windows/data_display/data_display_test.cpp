// The data display over real shared memories, offscreen with its real widgets:
// the grid after a tick, paging, picking and setting a byte, the transfer, the
// memory dump and the csv dump list, expanding, closing and reopening.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/engine/dump/dump_engine.h"
#include "console/windows/data_display/DataDisplay.h"
#include "console/windows/data_display/DataDisplayTemplate.h"
#include "console/windows/dialogs/BinaryDumpDlgTemplate.h"
#include "platform/numbers.h"
#include "support/file_bytes.h"
#include "support/memory_resizer.h"
#include "ui/combo_box.h"
#include "ui/dialog_units.h"
#include "ui/grid_control.h"
#include "window_fixture.h"

namespace {

namespace id = console::data_display_id;
using console_test::WindowFixture;

constexpr int kTick = CDIALOG_IMAGEDISP::kRefreshTimer;

std::string Hex(std::uint8_t byte) { return platform::Format("%02X", byte); }

class DataDisplayTest : public ::testing::Test, public WindowFixture {
  protected:
    DataDisplayTest() {
        window = std::make_unique<CDIALOG_IMAGEDISP>(memories.table, ini);
        window->Create();
    }

    bool Open(int record, std::uint32_t pageStart = 0) {
        return window->ShowFor(memories.Label(record), memories.View(record), memories.Size(record),
                               pageStart, {});
    }
    // The focus leaves the address field (for the grid, say): a tick takes the grid's pick.
    void LeaveAddressField() { window->SendCommand(id::kAddress, ui::Notification::KillFocus); }
    void Type(int field, const std::string& text) {
        window->SendCommand(field, ui::Notification::SetFocus);
        window->SetItemText(field, text);
    }
    void TypeAndLeave(int field, const std::string& text) {
        Type(field, text);
        window->SendCommand(field, ui::Notification::KillFocus);
    }
    // As a user: the window active, a click into a field and typing, a click on a button.
    void Activate() {
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
    }
    void Click(int control) { QTest::mouseClick(window->Item(control), Qt::LeftButton); }
    void TypeInto(int field, const std::string& text) {
        Click(field);
        QTest::keyClick(window->Item(field), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(window->Item(field), QString::fromStdString(text));
    }
    std::string Cell(int row, int column) { return window->Grid().GetTextMatrix(row, column); }
    // The page of the 4 KiB memory from `page` on, its rows past the end empty, and its first byte
    // selected.
    void ExpectPageOfBig(std::uint32_t page) {
        const std::string bytes = memories.Bytes(kBig);
        for (int row = 1; row < console::kGridRows; ++row) {
            for (int column = 1; column < console::kGridColumns; ++column) {
                const std::size_t offset =
                    page + static_cast<std::size_t>((row - 1) * 16 + column - 1);
                const std::string expected =
                    offset < bytes.size() ? Hex(static_cast<std::uint8_t>(bytes[offset])) : "";
                ASSERT_EQ(Cell(row, column), expected) << row << "," << column;
            }
        }
        EXPECT_EQ(window->ItemText(id::kSelectedOffset),
                  platform::Format("0x%08X  ( %u )", page, page));
        EXPECT_EQ(RedCell(), (std::pair{1, 1}));
    }
    void DoubleClick(int row, int column) {
        ui::GridControl& grid = window->Grid();
        QTest::mouseDClick(&grid, Qt::LeftButton, {}, grid.CellRect(row, column).center());
    }
    // The data cell shown red, as (grid row, grid column); none when there is not exactly one.
    std::optional<std::pair<int, int>> RedCell() {
        std::optional<std::pair<int, int>> red;
        for (int row = 1; row < console::kGridRows; ++row) {
            for (int column = 1; column < console::kGridColumns; ++column) {
                if (window->Grid().CellBackColor(row, column) != 0x0000FF) continue;
                if (red) return std::nullopt;
                red = std::pair{row, column};
            }
        }
        return red;
    }

    std::unique_ptr<CDIALOG_IMAGEDISP> window;
};

TEST_F(DataDisplayTest, ShowsTheMemorysBytesAndFollowsWhatIsWrittenIntoItOnTheNextTick) {
    ASSERT_TRUE(Open(kSource));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->IsTimerRunning(kTick));
    const std::uint8_t* bytes = memories.View(kSource);
    EXPECT_EQ(Cell(0, 1), "0");
    EXPECT_EQ(Cell(0, 16), "f");
    EXPECT_EQ(Cell(1, 1), Hex(bytes[0]));
    EXPECT_EQ(Cell(25, 16), Hex(bytes[399]));
    EXPECT_EQ(window->ItemText(id::kSourceSizeHex), "0x000003E8");
    EXPECT_EQ(window->ItemText(id::kSourceSizeDecimal), "      1000");
    EXPECT_EQ(window->ItemText(id::kSourceDefName), "def_src");
    EXPECT_EQ(RedCell(), (std::pair{1, 1}));

    // Another process writes into the memory; the display shows it after one tick.
    memories.View(kSource)[17] = 0xAB;
    window->OnTimer(kTick);
    EXPECT_EQ(Cell(2, 2), "AB");
}

TEST_F(DataDisplayTest, AMemoryShorterThanAPageLeavesTheCellsPastItsEndEmpty) {
    ASSERT_TRUE(Open(kSmall));
    EXPECT_EQ(Cell(7, 4), Hex(memories.View(kSmall)[99]));
    EXPECT_EQ(Cell(7, 5), "");
    EXPECT_EQ(Cell(25, 16), "");
    EXPECT_FALSE(window->IsItemEnabled(id::kPageBack));
    EXPECT_FALSE(window->IsItemEnabled(id::kPageForward));
}

TEST_F(DataDisplayTest, NeverOpensOnAMemoryWithoutAView) {
    EXPECT_FALSE(window->ShowFor(memories.Label(kSource), nullptr, 1000, 0, {}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->IsTimerRunning(kTick));
}

// ---- Paging to a typed offset, as a user does it --------------------------------------------

struct PagingCase {
    const char* name;
    const char* typed;
    int button;
    std::uint32_t page;
};

void PrintTo(const PagingCase& c, std::ostream* out) { *out << c.name; }

class DataDisplayPagingTest : public DataDisplayTest,
                              public ::testing::WithParamInterface<PagingCase> {
  protected:
    static constexpr std::uint32_t kOpenedAt = 0x200;
    static constexpr std::uint32_t kBigSize = 4096;
};

// The 4 KiB memory, not a multiple of the 400-byte page, opened at 0x200. The user types an offset
// into the address field and clicks a command; then types a value into 値 and clicks
// "指定データ設定".
TEST_P(DataDisplayPagingTest, TheTypedOffsetThePageTheFieldsAndTheWrittenByteAgree) {
    const PagingCase& c = GetParam();
    ASSERT_TRUE(Open(kBig, kOpenedAt));
    Activate();
    TypeInto(id::kAddress, c.typed);
    Click(c.button);
    ExpectPageOfBig(c.page);
    window->OnTimer(kTick);
    ExpectPageOfBig(c.page);
    EXPECT_EQ(window->ItemText(id::kAddress), platform::Format("0x%08X", c.page));
    EXPECT_EQ(window->IsItemEnabled(id::kPageBack), c.page > 0);
    EXPECT_EQ(window->IsItemEnabled(id::kPageForward), c.page + 400 < kBigSize);

    std::string expected = memories.Bytes(kBig);
    const auto value = static_cast<std::uint8_t>(~expected[c.page]);
    expected[c.page] = static_cast<char>(value);
    TypeInto(id::kValue, platform::Format("0x%02X", value));
    Click(id::kSetValue);
    EXPECT_EQ(memories.Bytes(kBig), expected) << "only the selected byte changes";
    EXPECT_TRUE(modal.texts.empty());
}

constexpr int kGoTo = id::kShowAddress;
constexpr int kBack = id::kPageBack;
constexpr int kForward = id::kPageForward;

INSTANTIATE_TEST_SUITE_P(
    Commands, DataDisplayPagingTest,
    ::testing::Values(PagingCase{"GoToStart", "0", kGoTo, 0},
                      PagingCase{"GoTo0x100", "0x100", kGoTo, 0x100},
                      PagingCase{"GoTo0xF00", "0xF00", kGoTo, 0xF00},  // not the last page 0xE70
                      PagingCase{"GoToTheLastByte", "4095", kGoTo, 0xFFF},
                      PagingCase{"GoToTheSizeDoesNothing", "0x1000", kGoTo, 0x200},
                      PagingCase{"GoToBeyondDoesNothing", "0x2000", kGoTo, 0x200},
                      PagingCase{"BackFromStart", "0", kBack, 0},
                      PagingCase{"BackFrom0x100", "0x100", kBack, 0},
                      PagingCase{"BackFrom0xF00", "0xF00", kBack, 0xE00},
                      PagingCase{"BackFromTheLastByte", "4095", kBack, 0xEFF},
                      PagingCase{"BackFromTheSize", "0x1000", kBack, 0xF00},
                      PagingCase{"BackFromBeyondShowsTheLastPage", "0x2000", kBack, 0xE70},
                      PagingCase{"ForwardFromStart", "0", kForward, 0x100},
                      PagingCase{"ForwardFrom0x100", "0x100", kForward, 0x200},
                      PagingCase{"ForwardFrom0xF00", "0xF00", kForward, 0xE70},
                      PagingCase{"ForwardFromTheLastByte", "4095", kForward, 0xE70},
                      PagingCase{"ForwardFromTheSize", "0x1000", kForward, 0xE70},
                      PagingCase{"ForwardFromBeyond", "0x2000", kForward, 0xE70}),
    [](const auto& test) { return std::string(test.param.name); });

// Enter in the address field runs "指定アドレス表示" while the field keeps the focus and what was
// typed. A value set right after a page command, before any tick, is the new byte's own; and once
// a tick has put the page's start into the field, "指定アドレス表示" goes there, not to the offset
// typed before.
TEST_F(DataDisplayTest, TheFieldThePageAndTheWrittenByteAgreeFromOneCommandToTheNext) {
    memories.View(kBig)[0xE00] = 0xAA;
    memories.View(kBig)[0xF00] = 0x55;
    ASSERT_TRUE(Open(kBig, 0x200));
    Activate();
    TypeInto(id::kAddress, "0xF00");
    QTest::keyClick(window->Item(id::kAddress), Qt::Key_Return);
    window->OnTimer(kTick);
    EXPECT_EQ(window->ItemText(id::kAddress), "0xF00");
    EXPECT_EQ(window->ItemText(id::kSelectedOffset), "0x00000F00  ( 3840 )");
    EXPECT_EQ(window->ItemText(id::kValue), "0x55");

    Click(id::kPageBack);
    EXPECT_EQ(window->ItemText(id::kSelectedOffset), "0x00000E00  ( 3584 )");
    Click(id::kSetValue);
    EXPECT_EQ(memories.View(kBig)[0xE00], 0xAA) << "0x55, the byte selected before, was written";

    window->OnTimer(kTick);
    EXPECT_EQ(window->ItemText(id::kAddress), "0x00000E00");
    Click(id::kShowAddress);
    window->OnTimer(kTick);
    EXPECT_EQ(window->ItemText(id::kSelectedOffset), "0x00000E00  ( 3584 )");
    EXPECT_EQ(Cell(1, 1), "AA");
}

// The focus leaves the field as the mouse button goes down on "指定アドレス表示"; a tick before it
// comes up leaves the typed offset in the field, and the press uses it.
TEST_F(DataDisplayTest, ATickWhileTheButtonIsHeldKeepsTheTypedOffset) {
    ASSERT_TRUE(Open(kBig, 0x200));
    Activate();
    TypeInto(id::kAddress, "0xF00");
    QWidget* button = window->Item(id::kShowAddress);
    QTest::mousePress(button, Qt::LeftButton);
    window->OnTimer(kTick);
    EXPECT_EQ(window->ItemText(id::kAddress), "0xF00");
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(window->ItemText(id::kSelectedOffset), "0x00000F00  ( 3840 )");
    EXPECT_EQ(Cell(1, 1), Hex(memories.View(kBig)[0xF00]));
}

TEST_F(DataDisplayTest, ADoubleClickedByteIsSelectedAtOnceAndATypedValueIsWrittenIntoIt) {
    ASSERT_TRUE(Open(kSource, 0x100));
    LeaveAddressField();
    DoubleClick(3, 5);  // data row 2, column 4: offset 0x124
    for (const bool ticked : {false, true}) {
        if (ticked) window->OnTimer(kTick);
        EXPECT_EQ(RedCell(), (std::pair{3, 5})) << ticked;
        EXPECT_EQ(window->ItemText(id::kSelectedOffset), "0x00000124  ( 292 )") << ticked;
        EXPECT_EQ(window->ItemText(id::kSelectedColumn), "0x04") << ticked;
        EXPECT_EQ(window->ItemText(id::kValue), "0x" + Hex(memories.View(kSource)[0x124]))
            << ticked;
    }

    TypeAndLeave(id::kValue, "0x1FF");
    window->SendCommand(id::kSetValue);
    EXPECT_EQ(memories.View(kSource)[0x124], 0xFF);
    window->OnTimer(kTick);
    EXPECT_EQ(Cell(3, 5), "FF");
    EXPECT_TRUE(modal.texts.empty());
}

TEST_F(DataDisplayTest, AValueWithoutItsHexadecimalPrefixIsRefusedAndNothingIsWritten) {
    ASSERT_TRUE(Open(kSource));
    const std::uint8_t before = memories.View(kSource)[0];
    TypeAndLeave(id::kValue, "FF");
    window->SendCommand(id::kSetValue);
    EXPECT_EQ(memories.View(kSource)[0], before);
    ASSERT_EQ(modal.texts.size(), 1u);
    EXPECT_NE(modal.texts[0].find("FF"), std::string::npos) << modal.texts[0];
}

// ---- "指定データ設定" writes the byte shown selected, with the value shown, or nothing ----------

// How a button is pressed after a field was typed into: clicked at once, or the focus leaves the
// field for the button (Tab, or the mouse button going down on it), a tick comes, then the press
// (Space, or the mouse button coming up). The field still shows what was typed when the press
// comes.
enum class Press { Click, TabTickSpace, MouseDownTickUp };

// What happens between typing into a field and the press. A single click or a key in the grid
// moves the grid's current cell, not the selection: the typed text stays and the press uses it.
enum class Between {
    Nothing,
    Tick,         // a tick with the focus still in the field
    ClickInGrid,  // a single click on another data cell, then a tick
    KeyInGrid,    // the right arrow key in the grid, then a tick
};

// Each way onto a page, pressed with or without a typed value, at once or after a tick.
enum class Way {
    SmallerSourceMemory,    // the 4 KiB memory at 0xF00, then the 100-byte one chosen
    OpenerPastTheEnd,       // an opener's page start past the end of a smaller memory
    OpenerFarPastTheEnd,    // the same for the 4 KiB memory
    ShrunkUnderTheWindow,   // a target cuts the memory below the page shown
    OpenerOnAShrunkMemory,  // a monitor row past the cut, opened in the data display
    MinusThenForward,       // "-384" typed, then ">>"
    BackFromFarPastTheEnd,  // "0xFFFFFFF0" typed, then "<<"
    DoubleClick,            // byte 0x23 of the page from 0x10
    TypedBack,              // "0x400" typed at page 0x200, then "<<"
    TypedForward,           // "0x400" typed at page 0x200, then ">>"
    TypedGoTo,              // "0x400" typed at page 0x200, then "指定アドレス表示"
};

struct WayIn {
    const char* name;
    Way way;
    int record;
    std::uint32_t page;  // the page shown
    std::uint32_t selected;  // the byte shown selected (red, "相対ｱﾄﾞﾚｽ" of "設定データ")
    bool writable;           // false: the selected byte lies past the object's present end
    Press press = Press::Click;          // how the paging button of a way through one is pressed
    Between between = Between::Nothing;  // after the offset is typed, before that press
};

struct SetCase {
    WayIn in;
    bool typed;
    Between between;  // after 値 is typed (Press::Click only)
    Press press;      // how "指定データ設定" is pressed
};

void PrintTo(const SetCase& c, std::ostream* out) { *out << c.in.name; }

class DataDisplaySetTest : public DataDisplayTest, public ::testing::WithParamInterface<SetCase> {
  protected:
    static constexpr std::uint32_t kCut = 0xF00;

    void TakeWay(Way way, Press press, Between between) {
        switch (way) {
            case Way::SmallerSourceMemory:
                ASSERT_TRUE(Open(kBig, 0xF00));
                window->Item<ui::ComboBox>(id::kSourceMemory)->SetCurSel(kSmall);
                window->SendCommand(id::kSourceMemory, ui::Notification::SelectionChanged);
                break;
            case Way::OpenerPastTheEnd:
                ASSERT_TRUE(Open(kSmall, 0x270));
                break;
            case Way::OpenerFarPastTheEnd:
                ASSERT_TRUE(Open(kBig, 0x20000));
                break;
            case Way::ShrunkUnderTheWindow:
                ASSERT_TRUE(Open(kBig, 0xF00));
                ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kBig), kCut));
                window->OnTimer(kTick);
                break;
            case Way::OpenerOnAShrunkMemory:
                ASSERT_TRUE(testing_support::ResizeObject(memories.ObjectName(kBig), kCut));
                ASSERT_TRUE(Open(kBig, 0xF00));
                break;
            case Way::MinusThenForward:
                ASSERT_TRUE(Open(kBig, 0x200));
                TypeInto(id::kAddress, "-384");
                Click(id::kPageForward);
                break;
            case Way::BackFromFarPastTheEnd:
                ASSERT_TRUE(Open(kBig, 0x200));
                TypeInto(id::kAddress, "0xFFFFFFF0");
                Click(id::kPageBack);
                break;
            case Way::DoubleClick:
                ASSERT_TRUE(Open(kBig, 0x10));
                window->OnTimer(kTick);
                DoubleClick(2, 4);  // data row 1, column 3
                break;
            case Way::TypedBack:
            case Way::TypedForward:
            case Way::TypedGoTo:
                ASSERT_TRUE(Open(kBig, 0x200));
                TypeInto(id::kAddress, "0x400");
                Do(between);
                PressButton(way == Way::TypedBack      ? id::kPageBack
                            : way == Way::TypedForward ? id::kPageForward
                                                       : id::kShowAddress,
                            id::kAddress, press);
                break;
        }
    }

    void Do(Between between) {
        ui::GridControl& grid = window->Grid();
        switch (between) {
            case Between::Nothing:
                return;
            case Between::Tick:
                break;
            case Between::ClickInGrid:
                QTest::mouseClick(&grid, Qt::LeftButton, {}, grid.CellRect(5, 7).center());
                break;
            case Between::KeyInGrid:
                grid.setFocus();
                QTest::keyClick(&grid, Qt::Key_Right);
                break;
        }
        window->OnTimer(kTick);
    }

    // Tab from the focused field on until `button` has the focus.
    void TabTo(int button) {
        QWidget* target = window->Item(button);
        for (int stop = 0; stop < 8 && QApplication::focusWidget() != target; ++stop) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), target);
    }

    void PressButton(int button, int typedField, Press press) {
        if (press == Press::Click) {
            Click(button);
            return;
        }
        QWidget* widget = window->Item(button);
        const std::string typed = window->ItemText(typedField);
        if (press == Press::TabTickSpace) {
            TabTo(button);
        } else {
            QTest::mousePress(widget, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), widget);
        }
        window->OnTimer(kTick);
        EXPECT_EQ(window->ItemText(typedField), typed) << "the tick kept what was typed, shown";
        if (press == Press::TabTickSpace) {
            QTest::keyClick(widget, Qt::Key_Space);
        } else {
            QTest::mouseRelease(widget, Qt::LeftButton);
        }
    }

    // What the window shows selected: the red cell, the fields of "設定データ" and the page.
    void ExpectShownSelection(const WayIn& in) {
        const std::uint32_t at = in.selected - in.page;
        EXPECT_EQ(RedCell(),
                  (std::pair{1 + static_cast<int>(at / 16), 1 + static_cast<int>(at % 16)}));
        EXPECT_EQ(window->ItemText(id::kSelectedOffset),
                  platform::Format("0x%08X  ( %u )", in.selected, in.selected));
        const std::string bytes = memories.Bytes(in.record);
        const std::string first =
            in.writable ? Hex(static_cast<std::uint8_t>(bytes[in.page])) : std::string();
        EXPECT_EQ(Cell(1, 1), first) << "the page shown starts at " << in.page;
    }
};

TEST_P(DataDisplaySetTest, OnlyTheByteShownSelectedIsWrittenWithTheValueShown) {
    const SetCase& c = GetParam();
    Activate();
    TakeWay(c.in.way, c.in.press, c.in.between);
    ExpectShownSelection(c.in);
    if (c.typed) TypeInto(id::kValue, "0x1A5");
    Do(c.between);
    ExpectShownSelection(c.in);

    std::string expected = memories.Bytes(c.in.record);
    const auto own = static_cast<std::uint8_t>(expected[c.in.selected]);
    const std::string shown = window->ItemText(id::kValue);
    if (c.typed) {
        EXPECT_EQ(shown, "0x1A5");
    } else {
        EXPECT_EQ(shown, c.in.writable ? "0x" + Hex(own) : "0x");
    }
    if (c.in.writable) expected[c.in.selected] = static_cast<char>(c.typed ? 0xA5 : own);

    PressButton(id::kSetValue, id::kValue, c.press);

    EXPECT_EQ(memories.Bytes(c.in.record), expected);
    if (c.in.writable) {
        EXPECT_TRUE(modal.texts.empty());
    } else {
        ASSERT_EQ(modal.texts.size(), 1u);
        EXPECT_EQ(modal.texts[0],
                  "設定データの相対アドレス(3840)は\n"
                  "共有メモリサイズ(3840)より小さい値を指定してください。");
    }
}

std::vector<SetCase> SetCases() {
    using F = WindowFixture;
    const WayIn ways[] = {
        {"SmallerSourceMemory", Way::SmallerSourceMemory, F::kSmall, 0, 0, true},
        {"OpenerPastTheEnd", Way::OpenerPastTheEnd, F::kSmall, 0, 0, true},
        {"OpenerFarPastTheEnd", Way::OpenerFarPastTheEnd, F::kBig, 0xE70, 0xE70, true},
        {"ShrunkUnderTheWindow", Way::ShrunkUnderTheWindow, F::kBig, 0xF00, 0xF00, false},
        {"OpenerOnAShrunkMemory", Way::OpenerOnAShrunkMemory, F::kBig, 0xF00, 0xF00, false},
        {"MinusThenForward", Way::MinusThenForward, F::kBig, 0xE70, 0xE70, true},
        {"BackFromFarPastTheEnd", Way::BackFromFarPastTheEnd, F::kBig, 0xE70, 0xE70, true},
        {"DoubleClick", Way::DoubleClick, F::kBig, 0x10, 0x23, true},
        {"TypedBackByTab", Way::TypedBack, F::kBig, 0x300, 0x300, true, Press::TabTickSpace},
        {"TypedBackByMouse", Way::TypedBack, F::kBig, 0x300, 0x300, true, Press::MouseDownTickUp},
        {"TypedForwardByTab", Way::TypedForward, F::kBig, 0x500, 0x500, true, Press::TabTickSpace},
        {"TypedForwardByMouse", Way::TypedForward, F::kBig, 0x500, 0x500, true,
         Press::MouseDownTickUp},
        {"TypedBackAfterAClickInTheGrid", Way::TypedBack, F::kBig, 0x300, 0x300, true, Press::Click,
         Between::ClickInGrid},
        {"TypedForwardAfterAKeyInTheGrid", Way::TypedForward, F::kBig, 0x500, 0x500, true,
         Press::Click, Between::KeyInGrid},
        {"TypedGoToAfterAClickInTheGrid", Way::TypedGoTo, F::kBig, 0x400, 0x400, true, Press::Click,
         Between::ClickInGrid},
        {"TypedGoToAfterAKeyInTheGrid", Way::TypedGoTo, F::kBig, 0x400, 0x400, true, Press::Click,
         Between::KeyInGrid},
    };
    std::vector<SetCase> cases;
    for (const WayIn& in : ways) {
        for (const Between between : {Between::Nothing, Between::Tick}) {
            cases.push_back({in, false, between, Press::Click});
        }
        for (const Between between :
             {Between::Nothing, Between::Tick, Between::ClickInGrid, Between::KeyInGrid}) {
            cases.push_back({in, true, between, Press::Click});
        }
        cases.push_back({in, true, Between::Nothing, Press::TabTickSpace});
        cases.push_back({in, true, Between::Nothing, Press::MouseDownTickUp});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(WaysIn, DataDisplaySetTest, ::testing::ValuesIn(SetCases()),
                         [](const auto& test) {
                             const SetCase& c = test.param;
                             std::string name =
                                 std::string(c.in.name) + (c.typed ? "Typed" : "Untyped");
                             switch (c.press) {
                                 case Press::Click:
                                     switch (c.between) {
                                         case Between::Nothing:
                                             return name + "AtOnce";
                                         case Between::Tick:
                                             return name + "AfterATick";
                                         case Between::ClickInGrid:
                                             return name + "AfterAClickInTheGrid";
                                         case Between::KeyInGrid:
                                             return name + "AfterAKeyInTheGrid";
                                     }
                                     return name;
                                 case Press::TabTickSpace:
                                     return name + "TabTickSpace";
                                 case Press::MouseDownTickUp:
                                     return name + "MouseDownTickUp";
                             }
                             return name;
                         });

struct PickCase {
    const char* name;
    int record;
    int row;
    int column;
};

void PrintTo(const PickCase& c, std::ostream* out) { *out << c.name; }

class DataDisplayPickTest : public DataDisplayTest,
                            public ::testing::WithParamInterface<PickCase> {};

// It changes nothing: a value typed before it stays and is written into the byte selected.
TEST_P(DataDisplayPickTest, ADoubleClickOutsideTheBytesPicksNothing) {
    const PickCase& c = GetParam();
    ASSERT_TRUE(Open(c.record));
    Activate();
    TypeInto(id::kValue, "0x1A5");
    DoubleClick(c.row, c.column);
    window->OnTimer(kTick);
    EXPECT_EQ(RedCell(), (std::pair{1, 1}));
    EXPECT_EQ(window->ItemText(id::kSelectedOffset), "0x00000000  ( 0 )");
    EXPECT_EQ(window->ItemText(id::kValue), "0x1A5");
    Click(id::kSetValue);
    EXPECT_EQ(memories.View(c.record)[0], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Cells, DataDisplayPickTest,
                         ::testing::Values(PickCase{"HeaderRow", WindowFixture::kSource, 0, 3},
                                           PickCase{"AddressColumn", WindowFixture::kSource, 4, 0},
                                           PickCase{"PastTheEnd", WindowFixture::kSmall, 7, 5}),
                         [](const auto& test) { return std::string(test.param.name); });

struct TransferCase {
    const char* name;
    const char* targetOffset;
    bool answer;
    bool copied;
    const char* message;  // the start of the box's text
};

void PrintTo(const TransferCase& c, std::ostream* out) { *out << c.name; }

class DataDisplayTransferTest : public DataDisplayTest,
                                public ::testing::WithParamInterface<TransferCase> {};

// From the last page of the 1000-byte memory (600) into the 0x400-byte memory: 400 bytes, up to
// the end of the source.
TEST_P(DataDisplayTransferTest, CopiesFromTheFirstShownByteOnlyWhenConfirmed) {
    const TransferCase& c = GetParam();
    ASSERT_TRUE(Open(kSource, 600));
    window->SendCommand(id::kExpand);
    window->Item<ui::ComboBox>(id::kTargetMemory)->SetCurSel(kTarget);
    window->SendCommand(id::kTargetMemory, ui::Notification::SelectionChanged);
    EXPECT_EQ(window->ItemText(id::kTargetDefName), "def_dst");
    window->SetItemText(id::kTargetOffset, c.targetOffset);
    modal.answers.push_back(c.answer);
    const std::string targetBefore = memories.Bytes(kTarget);

    window->SendCommand(id::kTransfer);

    ASSERT_EQ(modal.texts.size(), 1u);
    EXPECT_EQ(modal.texts[0].rfind(c.message, 0), 0u) << modal.texts[0];
    std::string expected = targetBefore;
    if (c.copied) expected.replace(0x80, 400, memories.Bytes(kSource).substr(600));
    EXPECT_EQ(memories.Bytes(kTarget), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DataDisplayTransferTest,
    ::testing::Values(TransferCase{"Yes", "0x80", true, true, "転送元共有メモリ=def_src"},
                      TransferCase{"No", "0x80", false, false, "転送元共有メモリ=def_src"},
                      TransferCase{"OffsetBeyondTheTarget", "0x400", true, false,
                                   "転送先の相対アドレス(1024)は\n転送先の共有メモリサイズ(1024)"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DataDisplayTest, TheOffsetFieldsTakeElevenCharactersAtMost) {
    window->SendCommand(id::kExpand);  // the transfer's offset is usable while expanded
    for (const int field : {id::kAddress, id::kTargetOffset}) {
        window->SetItemText(field, "");
        QTest::keyClicks(window->Item(field), "0x0000000123");
        EXPECT_EQ(window->ItemText(field), "0x000000012") << field;
    }
}

TEST_F(DataDisplayTest, TheTransferPartIsUsableOnlyWhileExpanded) {
    const int collapsed = window->height();
    EXPECT_FALSE(window->IsItemEnabled(id::kTransfer));
    window->SendCommand(id::kExpand);
    EXPECT_GT(window->height(), collapsed);
    EXPECT_TRUE(window->IsItemEnabled(id::kTransfer));
    EXPECT_EQ(window->ItemText(id::kExpand), "<<転写機能　縮小(&E)");
    window->SendCommand(id::kExpand);
    EXPECT_EQ(window->height(), collapsed);
    EXPECT_FALSE(window->IsItemEnabled(id::kTransfer));
}

// The grid shows all 16 byte columns and 25 rows without scrolling: it is as large as its
// cells, an address and a byte fit their columns, the grid covers no other control, and the
// expanded window holds every control.
void ExpectEveryCellShows(CDIALOG_IMAGEDISP& window, const std::string& address) {
    window.SendCommand(id::kExpand);
    ui::GridControl& grid = window.Grid();
    const QRect lastCell = grid.CellRect(console::kGridRows - 1, console::kGridColumns - 1);
    EXPECT_TRUE(grid.contentsRect().contains(lastCell))
        << "last cell " << lastCell.right() << "," << lastCell.bottom() << " in "
        << grid.contentsRect().width() << "x" << grid.contentsRect().height();

    // The cells leave a few pixels beside their texts.
    const QFontMetrics metrics(grid.font());
    const auto fits = [&](const std::string& text, int column) {
        return metrics.horizontalAdvance(QString::fromLatin1(text)) + 4 <= grid.ColumnWidth(column);
    };
    EXPECT_TRUE(fits(address, 0)) << address;
    EXPECT_TRUE(fits("7FFFFFFFFFFF", 0)) << "a 64-bit process's highest addresses";
    for (int column = 1; column < console::kGridColumns; ++column) {
        EXPECT_TRUE(fits("DD", column)) << column;
    }

    for (QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isWindow() || control->isHidden()) continue;
        EXPECT_TRUE(window.rect().contains(control->geometry()))
            << control->metaObject()->className();
        if (control != &grid) {
            EXPECT_FALSE(control->geometry().intersects(grid.geometry()))
                << control->metaObject()->className();
        }
    }
}

// At 96 dpi with the dialog's CJK font, and with a font larger than the template was made for
// (the grid and the window grow).
TEST_F(DataDisplayTest, EveryCellShowsWithoutScrollingBesideTheOtherControls) {
    ASSERT_EQ(window->logicalDpiX(), 96);
    ASSERT_TRUE(Open(0));
    ExpectEveryCellShows(*window, Cell(1, 0));

    const QFont standard = ui::DialogFont();
    QFont large = standard;
    large.setPixelSize(20);
    ui::SetDialogFont(large);
    CDIALOG_IMAGEDISP larger(memories.table, ini);
    larger.Create();
    ui::SetDialogFont(standard);
    ASSERT_TRUE(larger.ShowFor(memories.Label(0), memories.View(0), memories.Size(0), 0, {}));
    ExpectEveryCellShows(larger, Cell(1, 0));
    larger.hide();
}

// Opened at a point near the screen's far corner, the window is pushed back onto the screen
// (where the screen is smaller than the window, its top left corner shows).
TEST_F(DataDisplayTest, TheWindowOpensInsideTheScreen) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const QPoint corner : {available.bottomRight(), available.topLeft() - QPoint(50, 50)}) {
        ASSERT_TRUE(
            window->ShowFor(memories.Label(0), memories.View(0), memories.Size(0), 0, {corner}));
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(available.contains(frame.topLeft()));
        if (frame.width() <= available.width()) {
            EXPECT_LE(frame.right(), available.right());
        }
        if (frame.height() <= available.height()) {
            EXPECT_LE(frame.bottom(), available.bottom());
        }
    }
}

TEST_F(DataDisplayTest, WithoutMemoryCopyTheExpandButtonIsHidden) {
    ini.ExtMemoryCopy = 0;
    CDIALOG_IMAGEDISP plain(memories.table, ini);
    plain.Create();
    EXPECT_FALSE(plain.IsItemShown(id::kExpand));
    EXPECT_FALSE(plain.IsItemEnabled(id::kTransfer));
}

struct CloseRoad {
    const char* name;
    void (*take)(CDIALOG_IMAGEDISP&);
};

void PrintTo(const CloseRoad& road, std::ostream* out) { *out << road.name; }

class DataDisplayCloseTest : public DataDisplayTest,
                             public ::testing::WithParamInterface<CloseRoad> {};

TEST_P(DataDisplayCloseTest, HidesTheWindowAndTheNextOpeningStartsOnThePagesFirstByte) {
    ASSERT_TRUE(Open(kSource, 0x100));
    LeaveAddressField();
    DoubleClick(3, 5);
    window->OnTimer(kTick);

    GetParam().take(*window);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(window->IsTimerRunning(kTick));

    ASSERT_TRUE(Open(kSource, 0x40));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->ItemText(id::kSelectedOffset), "0x00000040  ( 64 )");
    EXPECT_EQ(window->ItemText(id::kAddress), "0x00000040");
    EXPECT_EQ(RedCell(), (std::pair{1, 1}));
}

INSTANTIATE_TEST_SUITE_P(
    Roads, DataDisplayCloseTest,
    ::testing::Values(CloseRoad{"CloseButton",
                                [](CDIALOG_IMAGEDISP& w) { w.SendCommand(id::kClose); }},
                      CloseRoad{"CloseBox", [](CDIALOG_IMAGEDISP& w) { w.close(); }},
                      CloseRoad{"Escape",
                                [](CDIALOG_IMAGEDISP& w) {
                                    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape,
                                                     Qt::NoModifier);
                                    QApplication::sendEvent(&w, &escape);
                                }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(DataDisplayTest, TheMemoryDumpIsWrittenIntoTheBinaryDumpListAndHandedToTheViewer) {
    ASSERT_TRUE(Open(kSource, 0x100));
    modal.dialogs.push_back([](ui::Dialog& dialog) {
        namespace dump = console::memory_dump_id;
        EXPECT_EQ(dialog.ItemText(dump::kMemoryName), "【001】SRC");
        EXPECT_EQ(dialog.ItemText(dump::kStartOffset), "0x00000100");
        dialog.SetItemText(dump::kDumpSize, "0x20");
        dialog.SendCommand(dump::kOk);
        return dialog.result();
    });

    window->SendCommand(id::kBinaryDump);

    const std::string list = site / "log/__ZORVEKBinaryDumpList__.txt";
    const std::string text = testing_support::ReadFileBytes(list);
    EXPECT_EQ(text.rfind("***** 共有メモリ名称:【001】SRC", 0), 0u) << text;
    EXPECT_NE(text.find("【ダンプサイズ指定:0x00000100 , 0x00000020】"), std::string::npos);
    ASSERT_EQ(modal.texts.size(), 1u);  // the viewer's start failed and named the list
    EXPECT_NE(modal.texts[0].find("\"" + list + "\""), std::string::npos) << modal.texts[0];
}

TEST_F(DataDisplayTest, TheDumpListHoldsWhatTheMonitorWroteAndIsOpened) {
    window->WriteMonitorRows = [] { console::WriteDumpText("row,1\n"); };
    window->SendCommand(id::kDumpList);
    const std::string list = site / "log/__ZORVEKDumpList__.csv";
    EXPECT_EQ(testing_support::ReadFileBytes(list), "row,1\r\n");
    EXPECT_EQ(opened, std::vector<std::string>{list});
}

}  // namespace
