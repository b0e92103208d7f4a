// What the windows show fits where they show it, measured offscreen at 96 dpi with the dialog
// font: every field that shows an address holds all of its digits, a path field keeps its file
// name in sight and the whole path in its tooltip, and every window opens inside the screen.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/fixture_installation.h"
#include "console/windows/data_display/DataDisplay.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "console/windows/sequence/SequenceDialog.h"
#include "console/windows/sequence/SequenceDialogTemplate.h"
#include "console/windows/system/SystemDialog.h"
#include "console/windows/system/SystemDialogTemplate.h"
#include "ui/list_view.h"
#include "ui/path_edit.h"
#include "ui/text.h"

namespace {

namespace main_id = console::main_id;
namespace sequence_id = console::sequence_id;
namespace system_id = console::system_id;
using console_test::FixtureInstallation;
using console_test::StartedConsole;

// The widest address that a mapping in this platform's user space (below 0x800000000000) can
// have in `control`'s font: "0x7" and eleven of the widest hexadecimal digit.
std::string WidestAddress(const QWidget& control) {
    char widest = '0';
    for (const char digit : std::string("0123456789ABCDEF")) {
        if (control.fontMetrics().horizontalAdvance(QLatin1Char(digit)) >
            control.fontMetrics().horizontalAdvance(QLatin1Char(widest))) {
            widest = digit;
        }
    }
    return "0x7" + std::string(11, widest);
}

// The pixels a static or an edit has for its text.
int TextRoom(const QWidget& control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        return ui::LineEditTextRoom(*edit);
    }
    const auto& label = dynamic_cast<const QLabel&>(control);
    // A framed label indents its text by half an 'x' unless told otherwise.
    const int indent = label.indent() >= 0 ? label.indent()
                       : label.frameWidth() > 0
                           ? label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                           : 0;
    return label.contentsRect().width() - 2 * label.margin() - indent;
}

// The pixels a list column has for the text of its cells.
int TextRoom(const ui::ListView& list, int column) {
    const int margin = list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1;
    return list.columnWidth(column) - 2 * margin;
}

int TextWidth(const QWidget& control, const std::string& text) {
    return control.fontMetrics().horizontalAdvance(ui::ToQt(text));
}

class WindowFitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fixture_.WriteDefinitions(console_test::HeaderWithSwitches(1, "TITLE"),
                                  {fixture_.Memory("MEM_A", 0x10000)});
        fixture_.WriteSystemIni({"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"});
        fixture_.WriteSiteIni("site.ini", {"INITIAL_ZRV_NAME_001=MEM_A"});
        console_.emplace();
        ASSERT_EQ(console_->app.StartupState, kStartupClean);
    }

    CZORVEKDlg& Main() { return *console_->window; }
    CDIALOG_SEQTEST_dlg& Sequence() { return *console_->app.SequenceDialog; }
    CDIALOG_SITEMAKE_dlg& System() { return *console_->app.SystemDialog; }

    FixtureInstallation fixture_;
    console_test::ScriptedBoxes boxes_;
    std::optional<StartedConsole> console_;
};

TEST_F(WindowFitTest, TheScreenAndTheFontAreTheOnesTheLayoutIsMeasuredFor) {
    const QScreen& screen = *QApplication::primaryScreen();
    EXPECT_EQ(screen.geometry().size(), QSize(1600, 1200));
    EXPECT_EQ(screen.logicalDotsPerInch(), 96);
    EXPECT_EQ(QFontInfo(Main().font()).family(), "Noto Sans CJK JP");
}

TEST_F(WindowFitTest, EveryFieldThatShowsAnAddressShowsAllOfIt) {
    const std::string mapped = Main().ItemText(main_id::kAddress);
    ASSERT_TRUE(mapped.starts_with("0x")) << mapped;
    const std::vector<std::string> addresses = {mapped, WidestAddress(Main())};

    Main().SendCommand(main_id::kSequence);
    System().SendCommand(system_id::kMemoryMode);
    const auto& memories = *System().Item<ui::ListView>(system_id::kLargeList);
    ASSERT_EQ(memories.ItemCount(), 1);
    EXPECT_EQ(memories.ItemText(0, 3), mapped);

    for (const std::string& address : addresses) {
        const QWidget& mainField = *Main().Item(main_id::kAddress);
        EXPECT_LE(TextWidth(mainField, address), TextRoom(mainField)) << address;
        const QWidget& sequenceField = *Sequence().Item(sequence_id::kBase);
        EXPECT_LE(TextWidth(sequenceField, address), TextRoom(sequenceField)) << address;
        EXPECT_LE(TextWidth(memories, address), TextRoom(memories, 3)) << address;
    }
    // The sizes beside the sequence window's address, at their widest.
    const std::pair<int, std::string> sizes[] = {{sequence_id::kSizeHex, "0xFFFFFFFF"},
                                                 {sequence_id::kSizeDecimal, "4294967295"}};
    for (const auto& [field, text] : sizes) {
        const QWidget& control = *Sequence().Item(field);
        EXPECT_LE(TextWidth(control, text), TextRoom(control)) << field;
    }
}

// Where a loaded image sits: its mode beside its position, each whole in every form it takes.
TEST_F(WindowFitTest, TheImagePositionShowsEveryModeAndPositionWhole) {
    const QWidget& mode = *Main().Item(main_id::kReadPositionLabel);
    for (const char* text : {"モード", "バイト相対位置", "レコード番号", "ファイルの先頭位置"}) {
        EXPECT_LE(TextWidth(mode, text), TextRoom(mode)) << text;
    }
    const QWidget& position = *Main().Item(main_id::kReadPosition);
    char widest = '0';
    for (const char digit : std::string("0123456789ABCDEF")) {
        if (TextWidth(position, std::string(1, digit)) >
            TextWidth(position, std::string(1, widest))) {
            widest = digit;
        }
    }
    // The 18 characters the field holds at most: "0x" and 16 hexadecimal digits.
    for (const std::string& text : {std::string("－－"), "0x" + std::string(16, widest)}) {
        EXPECT_LE(TextWidth(position, text), TextRoom(position)) << text;
    }
    // Side by side, under the image file's field, inside the column.
    EXPECT_LE(mode.geometry().right(), position.geometry().left());
    const QWidget& file = *Main().Item(main_id::kImageDataPath);
    EXPECT_LE(position.geometry().right(), file.geometry().right());
    EXPECT_GE(position.geometry().top(), file.geometry().bottom());
}

// A group's frame starts beneath its title; what it groups stands inside the frame, at the
// window's first size and at a larger one.
TEST_F(WindowFitTest, TheSiteLogButtonsStandInsideTheirGroupsFrame) {
    Main().SendCommand(main_id::kSequence);
    ASSERT_TRUE(Sequence().isVisible());
    const auto& group = *Sequence().Item<QGroupBox>(sequence_id::kLogGroup);
    for (const QSize grow : {QSize(0, 0), QSize(120, 200)}) {
        Sequence().resize(Sequence().size() + grow);
        const QRect frame = group.contentsRect().translated(group.pos());
        for (const int button : {sequence_id::kLogDelete, sequence_id::kLogDisplay}) {
            EXPECT_TRUE(frame.contains(Sequence().Item(button)->geometry()))
                << button << " at " << Sequence().Item(button)->y() << ", frame from "
                << frame.top() << " to " << frame.bottom();
        }
    }
}

TEST_F(WindowFitTest, APathFieldShowsItsFileNameAndTheWholePathInItsTooltip) {
    const std::string path = fixture_.SiteFolder().string() +
                             "/img/共有メモリイメージ/長い名前のフォルダ/MEM_A_20241231.bin";
    Main().SetItemText(main_id::kImageDataPath, path);

    auto& field = *Main().Item<ui::PathEdit>(main_id::kImageDataPath);
    EXPECT_EQ(Main().ItemText(main_id::kImageDataPath), path);
    EXPECT_EQ(ui::FromQt(field.toolTip()), path);
    const QString shown = field.text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("MEM_A_20241231.bin"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(field.fontMetrics().horizontalAdvance(shown), ui::LineEditTextRoom(field));

    // A short path is shown as it is.
    Main().SetItemText(main_id::kImageDataPath, "/img/a.bin");
    EXPECT_EQ(field.text(), QStringLiteral("/img/a.bin"));
}

TEST_F(WindowFitTest, EveryWindowOpensInsideTheScreen) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    const auto inside = [&screen](const QWidget& window) {
        return screen.contains(window.frameGeometry());
    };
    EXPECT_TRUE(inside(Main())) << Main().frameGeometry().x();

    // Placed near the screen's far corner, each window that takes the main window's place or
    // opens beside it still opens inside the screen.
    const QPoint farCorner = screen.bottomRight() - QPoint(100, 100);
    Main().move(farCorner);
    Main().SendCommand(main_id::kSystemManagement);
    EXPECT_TRUE(System().isVisible());
    EXPECT_TRUE(inside(System()));
    System().SendCommand(system_id::kClose);
    EXPECT_TRUE(inside(Main()));

    Main().move(farCorner);
    Main().hide();
    Main().show();
    EXPECT_TRUE(inside(Main()));

    Main().SendCommand(main_id::kSequence);
    EXPECT_TRUE(Sequence().isVisible());
    EXPECT_TRUE(inside(Sequence()));
    Sequence().SendCommand(sequence_id::kClose);

    Main().SendCommand(main_id::kBinaryDisplay);
    CDIALOG_IMAGEDISP& display = *console_->app.DataDisplay;
    EXPECT_TRUE(display.isVisible());
    EXPECT_TRUE(inside(display));
}

}  // namespace
