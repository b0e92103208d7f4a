// The real program, started offscreen in a fixture installation: it reaches its
// event loop, saves a picture of its main window (ZORVEK_SCREENSHOT, see
// src/console/app/main.cpp) and ends through "終了" with exit code 0. The picture
// shows the banner of the outcome.

#include <gtest/gtest.h>
#include <signal.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <csignal>
#include <filesystem>

#include "console/fixture_installation.h"
#include "platform/files.h"
#include "ui/pixels.h"

namespace {

namespace fs = std::filesystem;
using console_test::FixtureInstallation;

// The program and the conversion libraries beside it, as an installation holds them.
void InstallProgram(const FixtureInstallation& fixture) {
    const fs::path built = ZORVEK_BIN_DIR;
    ASSERT_TRUE(fs::exists(built / "zorvek")) << "build the zorvek target first";
    fs::copy_file(built / "zorvek", fixture.BinFolder() / "zorvek");
    for (const char* library : {"ValueTextSYS.so", "ValueTextUSER.so"}) {
        if (fs::exists(built / library)) {
            fs::create_symlink(built / library, fixture.BinFolder() / library);
        }
    }
}

// A site of three memories with a few pages each.
void WriteDemoSite(FixtureInstallation& fixture) {
    const auto header = console_test::HeaderWithSwitches(1, "ZORVEK 監視コンソール");
    fixture.WriteDefinitions(
        header, {fixture.Memory("PLANT_STATUS", 4096), fixture.Memory("PLANT_COMMAND", 1024),
                 fixture.Memory("TREND_BUFFER", 65536)});
    fixture.WriteSystemIni({"ZRV_SITENAME=" + fixture.Site(), "INITIAL_FILENAME=site.ini",
                            "SYSTEM_MNGOPE=1", "SET_VIEW_TYPE=16", "CONVERSION_DISPLAY=1"});
    for (const char* page : {"status_a.csv", "status_b.csv", "command.csv"}) {
        fixture.WritePage(page);
    }
    fixture.WriteSiteIni(
        "site.ini", {"SET_INITIAL_COMMENT=試験用の割付", "INITIAL_ZRV_NAME_001=PLANT_STATUS",
                     "INITIAL_FILE_NAME_001_01=status_a.csv", "INITIAL_TITLE_NAME_001_01=状態 A",
                     "INITIAL_FILE_NAME_001_02=status_b.csv", "INITIAL_TITLE_NAME_001_02=状態 B",
                     "INITIAL_SEL_INDEX_001=1", "INITIAL_ZRV_NAME_002=PLANT_COMMAND",
                     "INITIAL_FILE_NAME_002_01=command.csv", "INITIAL_TITLE_NAME_002_01=指令",
                     "INITIAL_ZRV_NAME_003=TREND_BUFFER"});
}

struct BinaryCase {
    const char* name;
    bool definitionsLocked;  // an unreadable definition file fails the INI load without a box
    QColor banner;  // the banner's background: green after a clean start, red after a failure
    QColor absent;  // a banner colour that must not show
};

const BinaryCase kBinaryCases[] = {
    {"CleanStart", false, QColor(0x00, 0x80, 0x00), QColor(0xFF, 0x00, 0x00)},
    {"DefinitionFileLocked", true, QColor(0xFF, 0x00, 0x00), QColor(0x00, 0x80, 0x00)},
};

class ZorvekBinary : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(ZorvekBinary, StartsOffscreenSavesItsMainWindowAndEndsCleanly) {
    const BinaryCase& expected = GetParam();
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    platform::files::ExclusiveFile definitionLock;
    if (expected.definitionsLocked) {
        ASSERT_EQ(
            definitionLock.Open(fixture.DefinitionPath().string(), platform::files::OpenMode::Read),
            platform::files::OpenResult::Opened);
    }
    InstallProgram(fixture);
    if (HasFatalFailure()) return;

    const fs::path screenshots = fs::path(ZORVEK_TEST_BIN_DIR) / "screenshots";
    fs::create_directories(screenshots);
    const fs::path picture = screenshots / (std::string("main_window_") + expected.name + ".png");
    fs::remove(picture);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZORVEK_SCREENSHOT", QString::fromStdString(picture.string()));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(fixture.BinFolder().string()));
    // Arguments change nothing.
    program.start(QString::fromStdString((fixture.BinFolder() / "zorvek").string()),
                  {"--site", "OTHER", "ignored"});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << "no picture at " << picture;
    EXPECT_GT(image.width(), 600);
    EXPECT_GT(image.height(), 400);

    // The banner sits at the bottom left, in the colour of the outcome.
    const QRect banner = ui_test::BoundsOf(image, expected.banner);
    ASSERT_FALSE(banner.isEmpty()) << "no banner colour in the picture";
    EXPECT_GT(banner.width() * banner.height(), 400);
    EXPECT_LT(banner.center().x(), image.width() / 2);
    EXPECT_GT(banner.center().y(), image.height() / 2);
    EXPECT_EQ(ui_test::CountPixels(image, expected.absent), 0);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ZorvekBinary, ::testing::ValuesIn(kBinaryCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A session's request to end the program closes the console like a log-off:
// the process ends with 0 and the memories no one else holds are gone.
TEST(ZorvekBinarySignals, TerminationSignalsEndTheConsoleAndRemoveItsMemories) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        FixtureInstallation fixture("DEMO");
        WriteDemoSite(fixture);
        InstallProgram(fixture);
        if (HasFatalFailure()) return;

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess program;
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QString::fromStdString(fixture.BinFolder().string()));
        program.start(QString::fromStdString((fixture.BinFolder() / "zorvek").string()), {});
        ASSERT_TRUE(program.waitForStarted(30000));

        // The memories exist once the main window's start-up has opened them.
        const fs::path lastMemory = fs::path("/dev/shm") / fixture.MemoryNames().back();
        for (int wait = 0; wait < 600 && !fs::exists(lastMemory); ++wait) {
            program.waitForFinished(50);
        }
        ASSERT_TRUE(fs::exists(lastMemory)) << program.readAllStandardError().toStdString();

        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), signalNumber), 0);
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
        for (const std::string& name : fixture.MemoryNames()) {
            EXPECT_FALSE(fs::exists(fs::path("/dev/shm") / name)) << name;
        }
    }
}

}  // namespace
