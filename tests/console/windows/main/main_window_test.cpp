// The ways out of the main window: which of them store the display settings
// and save the site selection, and that every one of them closes the shared
// memories and ends the program (its event loop); Enter presses "入力値更新" and leaves it open.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>
#include <functional>
#include <ostream>
#include <string>

#include "console/accessible_toggle.h"
#include "console/fixture_installation.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "platform/ini_file.h"
#include "ui/dialog.h"

namespace {

namespace id = console::main_id;
using console_test::FixtureInstallation;
using console_test::ScriptedBoxes;
using console_test::StartedConsole;

// A site "SITE1" with one memory and a page of one byte, named by the system INI
// file, and a second site INI file to switch to.
void WriteSite(FixtureInstallation& fixture) {
    fixture.WriteDefinitions(console_test::HeaderWithSwitches(1, "TITLE"),
                             {fixture.Memory("MEM_A")});
    fixture.WriteSystemIni({"ZRV_SITENAME=SITE1", "INITIAL_FILENAME=site.ini"});
    FixtureInstallation::WriteFile(fixture.SiteFolder() / "set" / "page.csv", "0,B,byte,0,\r\n");
    fixture.WriteSiteIni("site.ini",
                         {"INITIAL_ZRV_NAME_001=MEM_A", "INITIAL_FILE_NAME_001_01=page.csv",
                          "INITIAL_TITLE_NAME_001_01=page"});
    fixture.WriteSiteIni("other.ini", {"INITIAL_ZRV_NAME_001=MEM_A"});
}

std::string SystemKey(const FixtureInstallation& fixture, const std::string& key) {
    return platform::ReadProfileString(console_test::kSystemSection, key, "<missing>",
                                       fixture.SystemIniPath().string());
}

void PressKey(QWidget& target, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
}

struct Road {
    const char* name;
    std::function<void(CZORVEKDlg&)> take;
    bool saves;
};

const Road kRoads[] = {
    {"ExitButton", [](CZORVEKDlg& window) { window.Item<QAbstractButton>(id::kExit)->click(); },
     true},
    {"CloseBox", [](CZORVEKDlg& window) { window.close(); }, true},
    {"Escape", [](CZORVEKDlg& window) { PressKey(window, Qt::Key_Escape); }, false},
};

void PrintTo(const Road& road, std::ostream* out) { *out << road.name; }

class RoadOutTest : public ::testing::TestWithParam<Road> {};

TEST_P(RoadOutTest, EndsTheProgramAndSavesTheSiteSelectionOnlyWhenItShould) {
    const Road& road = GetParam();
    FixtureInstallation fixture;
    WriteSite(fixture);
    ScriptedBoxes boxes;
    StartedConsole console;
    ASSERT_EQ(console.app.StartupState, kStartupClean);
    CVQM_PROG_INIFile& model = console.app.IniFile;
    ASSERT_NE(console.app.MemoryTable.Views[0], nullptr);

    // As after a site switch and a change of radix and byte order.
    model.SiteIniPath = (fixture.SiteFolder() / "ini" / "other.ini").string();
    model.SiteIniFileName = "other.ini";
    model.SiteName = "SITE2";
    console.window->DisplayRadix = 16;
    console.window->EndianType = 1;

    // The window taking the road alone ends the event loop: the program does not end because
    // its last window closed, only by its own roads.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    bool stillRunning = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&stillRunning] {
        stillRunning = true;
        QCoreApplication::exit(1);
    });
    guard.start(30000);
    bool destroyed = false;
    QTimer::singleShot(0, [&] {
        road.take(*console.window);
        destroyed = console.window->IsDestroyed();
    });
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(stillRunning);

    EXPECT_TRUE(destroyed);
    EXPECT_EQ(ui::MainWindow(), nullptr);
    for (void* view : console.app.MemoryTable.Views) {
        ASSERT_EQ(view, nullptr);
    }
    EXPECT_EQ(SystemKey(fixture, "INITIAL_FILENAME"), road.saves ? "other.ini" : "site.ini");
    EXPECT_EQ(SystemKey(fixture, "ZRV_SITENAME"), road.saves ? "SITE2" : "SITE1");
    EXPECT_EQ(model.ViewRadix, road.saves ? 16 : 10);
    EXPECT_EQ(model.EndianType, road.saves ? 1 : 0);
    StartedConsole::DeleteDestroyedWindows();
    EXPECT_TRUE(console.window.isNull());
}

INSTANTIATE_TEST_SUITE_P(Roads, RoadOutTest, ::testing::ValuesIn(kRoads),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(MainWindowKeys, EnterInAFieldPressesUpdateValuesAndTheWindowStays) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    ScriptedBoxes boxes;
    StartedConsole console;
    CZORVEKDlg& window = *console.window;
    int updatePresses = 0;
    QObject::connect(window.Item<QAbstractButton>(id::kUpdateValues), &QAbstractButton::clicked,
                     [&updatePresses] { ++updatePresses; });
    int exitPresses = 0;
    QObject::connect(window.Item<QAbstractButton>(id::kExit), &QAbstractButton::clicked,
                     [&exitPresses] { ++exitPresses; });

    auto* field = window.Item<QLineEdit>(id::kFirstValueCell);
    field->setFocus();
    field->setText("1");  // as if typed: "入力値更新" is enabled by a typed value
    PressKey(*field, Qt::Key_Return);

    EXPECT_EQ(updatePresses, 1);
    EXPECT_EQ(exitPresses, 0);
    EXPECT_FALSE(window.IsDestroyed());
    EXPECT_EQ(ui::MainWindow(), &window);
}

// The picture left of "終了" shows the console's logo, filling its area: the badge's blue on the
// left, something light within it, the window's own background around it.
TEST(MainWindowLogo, FillsItsAreaLeftOfExit) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    ScriptedBoxes boxes;
    StartedConsole console;
    CZORVEKDlg& window = *console.window;
    auto* logo = window.Item<QLabel>(id::kLogo);
    ASSERT_NE(logo, nullptr);
    const QPixmap picture = logo->pixmap();
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), logo->size());
    EXPECT_LT(logo->geometry().right(), window.Item(id::kExit)->geometry().left());

    const QImage image = picture.toImage();
    const QColor badge = image.pixelColor(image.width() / 20 + 2, image.height() / 2);
    EXPECT_EQ(badge.rgb(), QColor(0x00, 0x30, 0x80).rgb());
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0).alpha(), 0);
    int light = 0;
    for (int x = 0; x < image.height(); ++x) {
        if (image.pixelColor(x, image.height() / 2).lightness() > 200) ++light;
    }
    EXPECT_GT(light, 0);
}

// A screen reader's toggle of "スクロール連動" reaches its handler as a click does.
TEST(MainWindowCheckBoxes, AScreenReadersToggleReachesTheHandler) {
    FixtureInstallation fixture;
    WriteSite(fixture);
    ScriptedBoxes boxes;
    StartedConsole console;
    CZORVEKDlg& window = *console.window;
    ASSERT_TRUE(window.IsItemChecked(id::kSameScroll));
    for (const int expected : {0, 1, 0}) {
        console_test::AccessibleToggle(window.Item(id::kSameScroll));
        EXPECT_EQ(window.IsItemChecked(id::kSameScroll), expected == 1);
        EXPECT_EQ(window.IniFile->SameScroll, expected);
    }
}

}  // namespace
