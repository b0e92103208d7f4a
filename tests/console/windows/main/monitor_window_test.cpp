// The monitor of the main window against a real shared memory that another
// process changes: live values after a tick, typed values and bit clicks going
// into the memory, a memory shrunk under the console, pages, memories and
// scrolling, the site state at start-up and exit, and the commands that hand
// the page or the site folder to other programs.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "console/fixture_installation.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "service/image_file.h"
#include "service/launchers.h"
#include "support/file_bytes.h"
#include "target_process.h"
#include "ui/combo_box.h"
#include "ui/scroll_bar.h"
#include "ui/text.h"

namespace {

namespace fs = std::filesystem;
namespace id = console::main_id;
using console_test::FixtureInstallation;
using console_test::ScriptedBoxes;
using console_test::StartedConsole;
using console_test::TargetProcess;

constexpr const char* kAddressError = "ｱﾄﾞﾚｽ指定ｴﾗｰ";
constexpr const char* kPageHeader = "comment,offset,type,name,initial,comment\r\n";
constexpr ui::ColorRef kModifiedBack = 0x0000FF;

// One row of every writable kind, and one far into the memory.
std::string MixedPage() {
    return std::string(kPageHeader) +
           "0,B,byte,5,\r\n"
           "2,W,word,0x1234,\r\n"
           "4,L,long,7,\r\n"
           "8,D3,bit,1,\r\n"
           "9,C8,text,\"ABC\",the text\r\n"
           "32,B,far,9,\r\n";
}

// `count` byte rows r0, r1, ... at offsets 0, 1, ...
std::string ByteRows(int count) {
    std::string page = kPageHeader;
    for (int row = 0; row < count; ++row) {
        page += std::to_string(row) + ",B,r" + std::to_string(row) + ",0,\r\n";
    }
    return page;
}

// A site of three memories: MEM_A (256 bytes) with the pages "one" and "two", MEM_B (64 bytes)
// with one page and MEM_C without pages. A target process stands ready beside it; the console
// starts on demand.
class MonitorWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture_.WriteDefinitions(console_test::HeaderWithSwitches(1, "TITLE"),
                                  {memA_, memB_, fixture_.Memory("MEM_C", 16)});
        WritePage("p1.csv", MixedPage());
        WritePage("p2.csv", ByteRows(100));
        WritePage("pb.csv", std::string(kPageHeader) + "0,W,bword,0,\r\n");
    }

    void WritePage(const std::string& name, const std::string& content) {
        FixtureInstallation::WriteFile(fixture_.SiteFolder() / "set" / name, content);
    }

    void Start(const std::vector<std::string>& siteKeys = {},
               const std::vector<std::string>& systemKeys = {}) {
        std::vector<std::string> system = {"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini",
                                           "TEXT_PROGNAME=viewer"};
        system.insert(system.end(), systemKeys.begin(), systemKeys.end());
        fixture_.WriteSystemIni(system);
        std::vector<std::string> site = {
            "INITIAL_ZRV_NAME_001=MEM_A",      "INITIAL_FILE_NAME_001_01=p1.csv",
            "INITIAL_TITLE_NAME_001_01=one",   "INITIAL_FILE_NAME_001_02=p2.csv",
            "INITIAL_TITLE_NAME_001_02=two",   "INITIAL_ZRV_NAME_002=MEM_B",
            "INITIAL_FILE_NAME_002_01=pb.csv", "INITIAL_TITLE_NAME_002_01=bee",
            "INITIAL_ZRV_NAME_003=MEM_C",
        };
        site.insert(site.end(), siteKeys.begin(), siteKeys.end());
        fixture_.WriteSiteIni("site.ini", site);
        console_ = std::make_unique<StartedConsole>();
        ASSERT_EQ(console_->app.StartupState, kStartupClean);
        ASSERT_TRUE(target_.Attach(memA_.MappingName));
    }

    // Makes the window the active one, so clicks move the focus as they do for a user.
    void Activate() {
        QApplication::setActiveWindow(&Window());
        Window().activateWindow();
        QApplication::processEvents();
        ASSERT_TRUE(Window().isActiveWindow());
    }

    CZORVEKDlg& Window() { return *console_->window; }
    QLineEdit* ValueEdit(int cell) { return Window().Item<QLineEdit>(id::kFirstValueCell + cell); }
    std::string Value(int cell) { return Window().ItemText(id::kFirstValueCell + cell); }
    std::string Name(int cell) { return Window().ItemText(id::kFirstNameCell + cell); }
    ui::ColorRef NameBack(int cell) {
        return Window().NameCells[static_cast<std::size_t>(cell)].BackColour();
    }
    void Tick() { Window().OnTimer(CZORVEKDlg::kRefreshTimer); }
    void Type(int cell, const char* text) {
        ValueEdit(cell)->selectAll();
        QTest::keyClicks(ValueEdit(cell), text);
    }
    void PressEnter(QWidget& target) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&target, &press);
    }
    ui::ScrollInfo Bar(int barId) { return Window().Item<ui::ScrollBar>(barId)->GetScrollInfo(); }

    FixtureInstallation fixture_;
    service::SharedMemDefinitionRecord memA_ = fixture_.Memory("MEM_A", 256);
    service::SharedMemDefinitionRecord memB_ = fixture_.Memory("MEM_B", 64);
    // Forked before the console maps anything.
    TargetProcess target_;
    ScriptedBoxes boxes_;
    std::unique_ptr<StartedConsole> console_;
};

TEST_F(MonitorWindowTest, CellsShowWhatTheTargetWroteAfterTheNextTick) {
    Start({"INITIAL_SEL_INDEX_001=1"});
    CZORVEKDlg& window = Window();
    EXPECT_TRUE(window.IsTimerRunning(CZORVEKDlg::kRefreshTimer));
    ASSERT_EQ(Name(4), "text");
    EXPECT_EQ(Value(0), "0");
    // The name cell carries the row's colours and its whole comment as tooltip.
    EXPECT_EQ(NameBack(4), 0x008000u);
    EXPECT_EQ(ui::FromQt(window.Item(id::kFirstNameCell + 4)->toolTip()), "the text");
    EXPECT_EQ(ui::FromQt(window.Item(id::kFirstNameCell)->toolTip()), "byte");

    ASSERT_TRUE(target_.Write(
        0, std::string("\x80\x00\x34\x12\xFF\xFF\xFF\xFF\x08", 9) + std::string("HELLO\0\0\0", 8)));
    EXPECT_EQ(Value(0), "0");  // nothing until the tick
    Tick();
    EXPECT_EQ((std::vector<std::string>{Value(0), Value(1), Value(2), Value(3), Value(4)}),
              (std::vector<std::string>{"-128", "4660", "-1", "1", "HELLO"}));

    window.SendCommand(id::kRadixHex);
    EXPECT_TRUE(window.IsItemChecked(id::kRadixHex));
    EXPECT_FALSE(window.IsItemChecked(id::kRadixDecimal));
    EXPECT_EQ((std::vector<std::string>{Value(0), Value(1), Value(2)}),
              (std::vector<std::string>{"80", "1234", "FFFFFFFF"}));
    window.SendCommand(id::kBigEndian);
    EXPECT_EQ(Value(1), "3412");
    EXPECT_EQ(console_->app.Memory.BigEndianFlag, 1);

    // "周期更新停止": ticks change nothing until it is released.
    window.SendCommand(id::kRefreshStop);
    EXPECT_EQ(window.RefreshStopButton.BackColour(), 0x00FFFFu);
    ASSERT_TRUE(target_.Write(0, "\x01"));
    Tick();
    EXPECT_EQ(Value(0), "80");
    window.SendCommand(id::kRefreshStop);
    Tick();
    EXPECT_EQ(Value(0), "01");
}

// Records which widgets paint.
class PaintRecorder : public QObject {
  public:
    std::set<QObject*> painted;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) painted.insert(watched);
        return false;
    }
};

// A refresh that changes one value repaints that value's cell alone: not the window beneath
// it, nor the name cell it overlaps.
TEST_F(MonitorWindowTest, AChangedValueRepaintsItsOwnCellOnly) {
    Start({"INITIAL_SEL_INDEX_001=1"});
    CZORVEKDlg& window = Window();
    window.show();
    Tick();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    PaintRecorder recorder;
    window.installEventFilter(&recorder);
    for (QWidget* child : window.findChildren<QWidget*>()) child->installEventFilter(&recorder);

    ASSERT_TRUE(target_.Write(0, "\x05"));
    Tick();
    QApplication::processEvents();
    EXPECT_EQ(recorder.painted, (std::set<QObject*>{ValueEdit(0)}));
}

// The value cells are stacked above the rest for a quicker repaint; the tab still walks the
// cells in the order of the grid: label, value, next label.
TEST_F(MonitorWindowTest, TabWalksTheCellsInTheOrderOfTheGrid) {
    Start({"INITIAL_SEL_INDEX_001=1"});
    CZORVEKDlg& window = Window();
    const auto next = [&window](int id) {
        QWidget* widget = window.Item(id)->nextInFocusChain();
        while (widget != nullptr && (widget->focusPolicy() & Qt::TabFocus) == 0) {
            widget = widget->nextInFocusChain();
        }
        return widget;
    };
    for (const int cell : {0, 1, 7, 23}) {
        SCOPED_TRACE(cell);
        EXPECT_EQ(next(id::kFirstLabelCell + cell), window.Item(id::kFirstValueCell + cell));
        EXPECT_EQ(next(id::kFirstValueCell + cell), window.Item(id::kFirstLabelCell + cell + 1));
    }
}

TEST_F(MonitorWindowTest, TypedValuesAndBitClicksReachTheTarget) {
    Start({"INITIAL_SEL_INDEX_001=1"});
    CZORVEKDlg& window = Window();
    Activate();

    // A typed byte waits, red, until Enter writes it.
    Type(0, "300");
    EXPECT_EQ(NameBack(0), kModifiedBack);
    EXPECT_TRUE(window.IsItemEnabled(id::kUpdateValues));
    EXPECT_EQ(target_.Read(0, 1), std::string(1, '\0'));
    PressEnter(*ValueEdit(0));
    EXPECT_EQ(target_.Read(0, 1), "\x2C");
    EXPECT_EQ(NameBack(0), 0xC00000u);
    EXPECT_FALSE(window.IsItemEnabled(id::kUpdateValues));

    // A click into a bit cell toggles it; the focus coming back with the window does not.
    QTest::mouseClick(ValueEdit(3), Qt::LeftButton);
    EXPECT_EQ(Value(3), "1");
    EXPECT_EQ(NameBack(3), kModifiedBack);
    QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(ValueEdit(3), &back);
    EXPECT_EQ(Value(3), "1");
    EXPECT_EQ(target_.Read(8, 1), std::string(1, '\0'));
    // Leaving it writes it.
    QTest::mouseClick(ValueEdit(0), Qt::LeftButton);
    EXPECT_EQ(target_.Read(8, 1), "\x08");
    EXPECT_EQ(NameBack(3), 0xFF00FFu);

    // A double click on the window's own surface writes what was typed.
    Type(1, "-1");
    QTest::mouseDClick(&window, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(target_.Read(2, 2), "\xFF\xFF");

    // "初期値設定（CSV）" writes the page's values, the text padded with NULs.
    window.SendCommand(id::kInitialValues);
    EXPECT_EQ(target_.Read(0, 17), std::string("\x05\x00\x34\x12\x07\x00\x00\x00\x08", 9) +
                                       std::string("ABC\0\0\0\0\0", 8));
    EXPECT_EQ(window.ItemText(id::kImageDataPath), console::monitor::kNoImageLoaded);
}

TEST_F(MonitorWindowTest, AMemoryShrunkByTheTargetShowsTheAddressError) {
    Start({"INITIAL_SEL_INDEX_001=1"});
    ASSERT_TRUE(target_.Write(4, std::string("\x01\x00\x00\x00", 4)));
    Tick();
    ASSERT_EQ(Value(2), "1");

    ASSERT_TRUE(target_.Resize(16));
    Tick();
    // The text of 8 bytes at 9 and the byte at 32 lie beyond the end; the long at 4 does not.
    EXPECT_EQ(Value(4), kAddressError);
    EXPECT_EQ(Value(5), kAddressError);
    EXPECT_EQ(Value(2), "1");
    // A value typed for a row beyond the end is dropped, not written past it.
    Type(5, "7");
    PressEnter(*ValueEdit(5));

    ASSERT_TRUE(target_.Resize(256));
    Tick();
    EXPECT_EQ(Value(5), "0");
    EXPECT_EQ(Value(2), "1");
}

TEST_F(MonitorWindowTest, PagesMemoriesAndScrollingChangeWhatTheCellsShow) {
    Start();
    CZORVEKDlg& window = Window();
    ASSERT_EQ(Name(0), "byte");  // no page selected: the first one
    ASSERT_TRUE(target_.Write(90, "\x07"));

    window.SendCommand(id::kFirstPageButton + 1);
    EXPECT_TRUE(window.IsItemChecked(id::kFirstPageButton + 1));
    EXPECT_FALSE(window.IsItemChecked(id::kFirstPageButton));
    EXPECT_EQ(window.Item<ui::ComboBox>(id::kPageList)->CurSel(), 1);
    EXPECT_EQ(window.ItemText(id::kPageFile), "p2.csv");
    EXPECT_EQ(Name(0), "r0");
    EXPECT_EQ(Name(24), "r24");  // linked: the lower half follows 24 rows down

    window.OnVScroll(ui::scroll_code::LineDown, 0, id::kUpperScrollBar);
    EXPECT_EQ(Name(0), "r8");
    EXPECT_EQ(Name(24), "r32");
    EXPECT_EQ(window.UpperTopOffset(), 8u);

    // Apart, the lower half goes to the bottom alone.
    window.CheckItem(id::kSameScroll, false);
    window.SendCommand(id::kSameScroll);
    window.OnVScroll(ui::scroll_code::Bottom, 0, id::kLowerScrollBar);
    EXPECT_EQ(Name(0), "r8");
    EXPECT_EQ(Name(24), "r80");
    EXPECT_EQ(Value(34), "7");
    EXPECT_EQ(Name(43), "r99");
    EXPECT_EQ(Name(44), "");
    EXPECT_FALSE(window.IsItemEnabled(id::kFirstValueCell + 44));
    EXPECT_EQ(Bar(id::kLowerScrollBar).pos, 11);
    EXPECT_EQ(Bar(id::kLowerScrollBar).max, 13);
    EXPECT_EQ(Bar(id::kUpperScrollBar).pos, 2);

    // Another memory shows its own page and fields.
    auto* memories = window.Item<ui::ComboBox>(id::kMemoryList);
    memories->SetCurSel(1);
    window.SendCommand(id::kMemoryList, ui::Notification::SelectionChanged);
    EXPECT_EQ(Name(0), "bword");
    EXPECT_EQ(window.ItemText(id::kDefName), "def_MEM_B");
    EXPECT_EQ(window.ItemText(id::kSizeDecimal), "64");
    EXPECT_EQ(window.ItemText(id::kSizeHex), "0x00000040");
    EXPECT_EQ(window.Item<ui::ComboBox>(id::kPageList)->Count(), 1);
    EXPECT_FALSE(window.IsItemEnabled(id::kFirstPageButton + 1));

    // A memory without pages: empty cells, nothing to page through and no page to open.
    memories->SetCurSel(2);
    window.SendCommand(id::kMemoryList, ui::Notification::SelectionChanged);
    EXPECT_EQ(Name(0), "");
    EXPECT_FALSE(window.IsItemEnabled(id::kFirstValueCell));
    EXPECT_EQ(window.Item<ui::ComboBox>(id::kPageList)->Count(), 0);
    EXPECT_FALSE(window.IsItemEnabled(id::kFirstPageButton));
    EXPECT_FALSE(window.IsItemEnabled(id::kPageCsv));
    EXPECT_FALSE(window.IsItemEnabled(id::kPageXls));
    EXPECT_EQ(window.ItemText(id::kPageFile), "");

    // Back on the first memory, its page two comes back from the top.
    memories->SetCurSel(0);
    window.SendCommand(id::kMemoryList, ui::Notification::SelectionChanged);
    EXPECT_EQ(Name(0), "r0");
    EXPECT_TRUE(window.IsItemChecked(id::kFirstPageButton + 1));
    window.Item<ui::ComboBox>(id::kPageList)->SetCurSel(0);
    window.SendCommand(id::kPageList, ui::Notification::SelectionChanged);
    EXPECT_EQ(Name(0), "byte");
}

int CountOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Another memory's page is read and laid out once: the site log gets one line for its row past
// the end and one for its text row, as a page button gives.
TEST_F(MonitorWindowTest, ChoosingAnotherMemoryWritesEachRowsLineOnce) {
    WritePage("pb.csv", std::string(kPageHeader) + "0,C4,guide,,\r\n0x100,B,far,0,\r\n");
    fs::create_directories(fixture_.SiteFolder() / "log");
    Start();
    const std::string logPath = console_->app.IniFile.SiteLogFile;
    Window().Item<ui::ComboBox>(id::kMemoryList)->SetCurSel(1);
    Window().SendCommand(id::kMemoryList, ui::Notification::SelectionChanged);
    ASSERT_EQ(Name(1), "far");
    const std::string log = testing_support::ReadFileBytes(logPath);
    EXPECT_EQ(CountOf(log, "メモリ取得 :[-001] 0x00000100"), 1) << log;
    EXPECT_EQ(CountOf(log, "ガイドメッセージ表示 "), 1) << log;
    Tick();
    Tick();
    EXPECT_EQ(CountOf(testing_support::ReadFileBytes(logPath), "メモリ取得 "), 1);
}

// A cell a read-only row (a code-table row) left, once a shorter page shows, looks like every
// other blank cell.
TEST_F(MonitorWindowTest, BlankCellsLookAlikeWhateverRowTheyShowedBefore) {
    std::string tableRows = kPageHeader;
    for (int row = 0; row < 12; ++row) {
        tableRows += std::to_string(row) + ",PB001,t" + std::to_string(row) + ",0,\r\n";
    }
    WritePage("p1.csv", tableRows);
    Start();
    ASSERT_EQ(Name(5), "t5");
    ASSERT_TRUE(ValueEdit(5)->isReadOnly());
    Window().Item<ui::ComboBox>(id::kMemoryList)->SetCurSel(1);
    Window().SendCommand(id::kMemoryList, ui::Notification::SelectionChanged);
    ASSERT_EQ(Name(0), "bword");
    constexpr int kNeverShowedARow = 23;
    for (const int cell : {1, 5, 11}) {
        EXPECT_FALSE(Window().IsItemEnabled(id::kFirstValueCell + cell)) << cell;
        EXPECT_TRUE(ValueEdit(cell)->grab().toImage() ==
                    ValueEdit(kNeverShowedARow)->grab().toImage())
            << cell;
    }
}

// ---- Dragging the thumbs ------------------------------------------------------------------

// The 100-row page shown, both halves linked or not, and the drags of a user on the real bars.
class MonitorThumbTest : public MonitorWindowTest {
  protected:
    void StartOnTheLongPage() {
        Start();
        Window().SendCommand(id::kFirstPageButton + 1);
        ASSERT_EQ(Name(0), "r0");
    }
    void Link(bool linked) {
        Window().CheckItem(id::kSameScroll, linked);
        Window().SendCommand(id::kSameScroll);
    }
    ui::ScrollBar& BarWidget(int barId) { return *Window().Item<ui::ScrollBar>(barId); }
    // The row a half starts at, from the name "r<row>" of its first cell.
    int Top(int firstCell) { return std::stoi(Name(firstCell).substr(1)); }
    // Pressed, dragged through both ends and released at `position`, as a mouse does.
    void DragThumb(int barId, int position) {
        ui::ScrollBar& bar = BarWidget(barId);
        bar.setSliderDown(true);
        for (const int on : {bar.minimum(), bar.maximum(), position}) bar.setSliderPosition(on);
        bar.setSliderDown(false);
    }
    // A bar shows its half's top: position top / 8 + 1, thumb and value alike.
    void ExpectBarAt(int barId, int top) {
        const int position = top / 8 + 1;
        EXPECT_EQ(BarWidget(barId).GetScrollInfo().pos, position) << barId;
        EXPECT_EQ(BarWidget(barId).value(), position) << barId;
        EXPECT_EQ(BarWidget(barId).sliderPosition(), position) << barId;
    }
    static QRect ThumbRect(const ui::ScrollBar& bar) {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.subControls = QStyle::SC_All;
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.singleStep = bar.singleStep();
        option.pageStep = bar.pageStep();
        return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                           QStyle::SC_ScrollBarSlider, &bar);
    }
    void ExpectTops(int upper, int lower) {
        EXPECT_EQ(Top(0), upper);
        EXPECT_EQ(Top(24), lower);
        EXPECT_EQ(Window().UpperTopOffset(), static_cast<std::uint32_t>(upper));
        ExpectBarAt(id::kUpperScrollBar, upper);
        ExpectBarAt(id::kLowerScrollBar, lower);
    }
};

// A released thumb at position p puts its half at row 8 x (p - 1); linked, the other half
// follows 24 rows away, and the upper half stays within rows 0 to 56 (R - 48 with R = 104).
// Apart, a half stays within rows 0 to 80 (R - 24).
TEST_F(MonitorThumbTest, ADraggedThumbMovesItsHalfAsFarAsTheRowsAllow) {
    StartOnTheLongPage();
    constexpr int kUpper = id::kUpperScrollBar;
    constexpr int kLower = id::kLowerScrollBar;
    struct Drag {
        bool linked;
        int barId;
        int position;
        int upper;
        int lower;
    } drags[] = {
        {true, kUpper, 5, 32, 56},  {true, kUpper, 11, 56, 80},  {true, kLower, 7, 24, 48},
        {true, kLower, 2, 0, 24},   {true, kLower, 11, 56, 80},  {true, kUpper, 1, 0, 24},
        {false, kUpper, 4, 24, 24}, {false, kLower, 11, 24, 80}, {false, kUpper, 11, 80, 80},
        {false, kLower, 1, 80, 0},  {false, kUpper, 6, 40, 0},   {false, kLower, 3, 40, 16},
    };
    bool linked = true;
    for (const Drag& drag : drags) {
        SCOPED_TRACE(::testing::Message() << (drag.linked ? "linked" : "apart") << " bar "
                                          << drag.barId << " to " << drag.position);
        if (drag.linked != linked) {
            Link(drag.linked);
            linked = drag.linked;
        }
        DragThumb(drag.barId, drag.position);
        ExpectTops(drag.upper, drag.lower);
    }
}

// The same with the mouse: the thumb pressed and dragged past the end of its trough, then
// released; and Qt's own "Scroll here" of the bar's context menu.
TEST_F(MonitorThumbTest, TheMouseAndTheContextMenuMoveTheRowsToo) {
    StartOnTheLongPage();
    Window().show();
    QApplication::processEvents();
    ui::ScrollBar& upper = BarWidget(id::kUpperScrollBar);
    ASSERT_TRUE(upper.isEnabled());
    const QPoint thumb = ThumbRect(upper).center();
    const QPoint below(upper.width() / 2, upper.height() * 3);
    const auto send = [&upper](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), upper.mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&upper, &event);
    };
    send(QEvent::MouseButtonPress, thumb, Qt::LeftButton);
    ASSERT_TRUE(upper.isSliderDown());
    send(QEvent::MouseMove, QPoint(thumb.x(), thumb.y() + 5), Qt::LeftButton);
    send(QEvent::MouseMove, below, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, below, Qt::NoButton);
    ExpectTops(56, 80);

    // "Scroll here" at the top of the lower bar; the menu is answered once it is open.
    ui::ScrollBar& lower = BarWidget(id::kLowerScrollBar);
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menu->setActiveAction(menu->actions().first());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(lower.width() / 2, 0),
                              lower.mapToGlobal(QPoint(lower.width() / 2, 0)));
    QApplication::sendEvent(&lower, &context);
    ExpectTops(0, 24);
}

TEST_F(MonitorWindowTest, StartRestoresTheSiteStateAndExitCopiesItBack) {
    // A start-up image of 4 bytes at 2: the word 12 34 and two more bytes.
    service::ImageRecord image;
    image.MemoryName = "MEM_A";
    image.MemorySize = 256;
    image.RelativeAddress = 2;
    image.RangeSize = 4;
    image.MaskPattern = service::kImageMaskPattern;
    const service::ImageRecordBytes record = service::EncodeImageRecord(image);
    FixtureInstallation::WriteFile(fixture_.SiteFolder() / "img" / "start.mng",
                                   std::string(record.begin(), record.end()));
    FixtureInstallation::WriteFile(fixture_.SiteFolder() / "img" / "start.bin", "\x12\x34\x56\x78");
    Start({"INITIAL_SEL_INDEX_001=1", "INITIAL_IMAGE_NAME_001=start"},
          {"SET_VIEW_TYPE=16", "SET_ENDIAN_TYPE=1", "SET_SAME_SCROLL_FLAG=0"});
    CZORVEKDlg& window = Window();

    EXPECT_TRUE(boxes_.texts.empty());
    EXPECT_EQ(target_.Read(2, 4), "\x12\x34\x56\x78");
    EXPECT_TRUE(window.IsItemChecked(id::kRadixHex));
    EXPECT_TRUE(window.IsItemChecked(id::kBigEndian));
    EXPECT_TRUE(window.IsItemChecked(id::kFirstPageButton));
    EXPECT_EQ(Value(1), "1234");
    EXPECT_EQ(window.ItemText(id::kImageDataPath),
              (fixture_.SiteFolder() / "img" / "start.bin").string());
    EXPECT_EQ(Name(24), "byte");  // apart: both halves start at the top
    EXPECT_TRUE(window.IsTimerRunning(CZORVEKDlg::kRefreshTimer));
    EXPECT_FALSE(window.IsItemEnabled(id::kUpdateValues));
    EXPECT_TRUE(window.IsItemEnabled(id::kInitialValues));
    EXPECT_TRUE(window.IsItemEnabled(id::kPageCsv));
    EXPECT_EQ(window.ItemText(id::kSizeHex), "0x00000100");
    EXPECT_EQ(window.ItemText(id::kMappingName), memA_.MappingName);

    window.SendCommand(id::kFirstPageButton + 1);
    window.SendCommand(id::kLittleEndian);
    window.Item<QAbstractButton>(id::kExit)->click();
    const CVQM_PROG_INIFile& model = console_->app.IniFile;
    EXPECT_EQ(model.SelectedPage[0], 2);
    EXPECT_EQ(model.PageCount[0], 2);
    EXPECT_EQ(model.EndianType, 0);
    EXPECT_EQ(model.ViewRadix, 16);
}

// What a command handed to other programs, recorded instead of started.
struct Handed {
    std::vector<service::CommandLine> started;
    std::vector<std::string> opened;
};

struct CommandCase {
    const char* name;
    int button;
    std::function<void(FixtureInstallation&, CZORVEKDlg&)> arrange;
    // From the site folder.
    std::function<Handed(const fs::path& site)> expected;
    const char* boxFragment;  // nullptr: no message box
};

const CommandCase kCommandCases[] = {
    {"CsvInTheTextViewer", id::kPageCsv, nullptr,
     [](const fs::path& site) {
         return Handed{{{"viewer", (site / "set" / "p1.csv").string()}}, {}};
     },
     nullptr},
    {"XlsOpensTheWorkbookBesideThePage", id::kPageXls,
     [](FixtureInstallation& fixture, CZORVEKDlg&) {
         FixtureInstallation::WriteFile(fixture.SiteFolder() / "set" / "p1.xlsx", "");
     },
     [](const fs::path& site) {
         return Handed{{}, {(site / "set" / "p1.xlsx").string()}};
     },
     nullptr},
    {"XlsWithoutWorkbookOpensThePage", id::kPageXls, nullptr,
     [](const fs::path& site) {
         return Handed{{}, {(site / "set" / "p1.csv").string()}};
     },
     nullptr},
    {"SiteFolder", id::kSiteFolder, nullptr,
     [](const fs::path& site) {
         return Handed{{}, {site.string()}};
     },
     nullptr},
    {"MissingSiteFolderIsReported", id::kSiteFolder,
     [](FixtureInstallation& fixture, CZORVEKDlg& window) {
         window.IniFile->SiteFolder = (fixture.Root() / "site" / "GONE").string();
     },
     [](const fs::path&) { return Handed{}; }, "サイトフォルダが存在しません。"},
};

void PrintTo(const CommandCase& commandCase, std::ostream* out) { *out << commandCase.name; }

class MonitorWindowCommandTest : public MonitorWindowTest,
                                 public ::testing::WithParamInterface<CommandCase> {
  protected:
    void SetUp() override {
        MonitorWindowTest::SetUp();
        service::SetProgramStarter([this](const service::CommandLine& command) {
            handed_.started.push_back(command);
            return platform::StartResult::Started;
        });
        service::SetDocumentOpener(
            [this](const std::string& path) { handed_.opened.push_back(path); });
    }
    void TearDown() override {
        service::SetProgramStarter(nullptr);
        service::SetDocumentOpener(nullptr);
    }
    Handed handed_;
};

TEST_P(MonitorWindowCommandTest, HandsThePageOrTheSiteFolderToTheLauncher) {
    const CommandCase& command = GetParam();
    Start({"INITIAL_SEL_INDEX_001=1"});
    CZORVEKDlg& window = Window();
    if (command.arrange) command.arrange(fixture_, window);
    // The page as it will be read again after the viewer was started.
    WritePage("p1.csv", std::string(kPageHeader) + "0,B,edited,0,\r\n");
    ASSERT_TRUE(window.IsItemEnabled(command.button));

    window.SendCommand(command.button);

    const Handed expected = command.expected(fixture_.SiteFolder());
    EXPECT_EQ(handed_.started, expected.started);
    EXPECT_EQ(handed_.opened, expected.opened);
    EXPECT_EQ(Name(0), command.button == id::kPageCsv ? "edited" : "byte");
    if (command.boxFragment == nullptr) {
        EXPECT_TRUE(boxes_.texts.empty());
    } else {
        ASSERT_EQ(boxes_.texts.size(), 1u);
        EXPECT_NE(boxes_.texts[0].find(command.boxFragment), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Commands, MonitorWindowCommandTest, ::testing::ValuesIn(kCommandCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
