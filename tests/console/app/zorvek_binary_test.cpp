// The real program, started offscreen in a fixture installation: it reaches its
// event loop, saves a picture of its main window (ZORVEK_SCREENSHOT, see
// src/console/app/main.cpp) and ends through "終了" with exit code 0. The picture
// shows the banner of the outcome.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <system_error>
#include <vector>

#include "console/fixture_installation.h"
#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/lock_file.h"
#include "service/image_file.h"
#include "support/file_bytes.h"
#include "support/memory_holder.h"
#include "support/stalled_mount.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"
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

// The screenshots folder keeps the last picture of each name for people to look at. A run writes
// and reads its own file there, so that test processes side by side never read each other's half
// written picture; KeepPicture then puts it in place under its name.
fs::path PictureOfThisRun(const std::string& name) {
    const fs::path screenshots = fs::path(ZORVEK_TEST_BIN_DIR) / "screenshots";
    fs::create_directories(screenshots);
    const fs::path picture = screenshots / (name + "." + std::to_string(::getpid()) + ".png");
    fs::remove(picture);
    return picture;
}

void KeepPicture(const fs::path& picture, const std::string& name) {
    std::error_code ignored;
    fs::rename(picture, picture.parent_path() / (name + ".png"), ignored);
}

// Starts the program of `bin` offscreen, lets it save a picture of its main window as
// screenshots/<name>.png and end through "終了", and checks the banner's colour in it.
void ExpectBannerAfterAStart(const fs::path& bin, const std::string& name, const QColor& banner,
                             const QColor& absent, const QStringList& arguments = {}) {
    const fs::path picture = PictureOfThisRun(name);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZORVEK_SCREENSHOT", QString::fromStdString(picture.string()));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(bin.string()));
    program.start(QString::fromStdString((bin / "zorvek").string()), arguments);
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";

    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << "no picture at " << picture;
    EXPECT_GT(image.width(), 600);
    EXPECT_GT(image.height(), 400);

    // The banner sits at the bottom left, in the colour of the outcome (a page may use the
    // colour elsewhere, in its headings above).
    const QImage bottomLeft =
        image.copy(0, image.height() / 2, image.width() / 2, image.height() - image.height() / 2);
    const QRect bounds = ui_test::BoundsOf(bottomLeft, banner);
    ASSERT_FALSE(bounds.isEmpty()) << "no banner colour at the bottom left of the picture";
    EXPECT_GT(bounds.width() * bounds.height(), 400);
    EXPECT_EQ(ui_test::CountPixels(image, absent), 0);
    KeepPicture(picture, name);
}

const QColor kGreen(0x00, 0x80, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

// What stands in the way of the start.
enum class Obstacle {
    None,
    DefinitionsLocked,  // an unreadable definition file fails the INI load without a box
    DefinitionsFifo,    // so does a FIFO in its place, which nobody ever writes into
    PageFifo,           // the page selected at start is a FIFO: the start goes on without it
};

struct BinaryCase {
    const char* name;
    Obstacle obstacle;
    QColor banner;  // the banner's background: green after a clean start, red after a failure
    QColor absent;  // a banner colour that must not show
};

const BinaryCase kBinaryCases[] = {
    {"CleanStart", Obstacle::None, kGreen, kRed},
    {"DefinitionFileLocked", Obstacle::DefinitionsLocked, kRed, kGreen},
    {"DefinitionFileIsAFifo", Obstacle::DefinitionsFifo, kRed, kGreen},
    {"SelectedPageIsAFifo", Obstacle::PageFifo, kGreen, kRed},
};

// Makes a FIFO nobody writes into at `path` in place of the file there.
void ReplaceByFifo(const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

class ZorvekBinary : public ::testing::TestWithParam<BinaryCase> {};

TEST_P(ZorvekBinary, StartsOffscreenSavesItsMainWindowAndEndsCleanly) {
    const BinaryCase& expected = GetParam();
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    platform::files::ExclusiveFile definitionLock;
    if (expected.obstacle == Obstacle::DefinitionsLocked) {
        ASSERT_EQ(
            definitionLock.Open(fixture.DefinitionPath().string(), platform::files::OpenMode::Read),
            platform::files::OpenResult::Opened);
    }
    if (expected.obstacle == Obstacle::DefinitionsFifo) ReplaceByFifo(fixture.DefinitionPath());
    if (expected.obstacle == Obstacle::PageFifo) {
        ReplaceByFifo(fixture.SiteFolder() / "set" / "status_a.csv");
    }
    if (HasFatalFailure()) return;
    InstallProgram(fixture);
    if (HasFatalFailure()) return;

    // Arguments change nothing.
    ExpectBannerAfterAStart(fixture.BinFolder(), std::string("main_window_") + expected.name,
                            expected.banner, expected.absent, {"--site", "OTHER", "ignored"});
}

INSTANTIATE_TEST_SUITE_P(Outcomes, ZorvekBinary, ::testing::ValuesIn(kBinaryCases),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// Started anywhere but in the bin folder of an installation, the console shows only its red
// banner; standard error says which file it did not load, where it was started and where it
// must be.
TEST(ZorvekBinary, StartedOutsideItsBinFolderSaysSoOnStandardError) {
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    InstallProgram(fixture);
    if (HasFatalFailure()) return;
    const fs::path elsewhere = fixture.Root() / "tools";
    fs::create_directories(elsewhere);

    const fs::path picture = PictureOfThisRun("elsewhere");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZORVEK_SCREENSHOT", QString::fromStdString(picture.string()));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(elsewhere.string()));
    program.start(QString::fromStdString((fixture.BinFolder() / "zorvek").string()), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";

    EXPECT_EQ(program.exitCode(), 0);
    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_NE(errors.find("zorvek: ZORVEK_SYS.ini not loaded: started in " + elsewhere.string() +
                          ", which is not the bin or bin_Debug folder of an installation (the "
                          "console is started in <installation>/bin and reads "
                          "<installation>/ini/ZORVEK_SYS.ini)\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(ui_test::CountPixels(QImage(QString::fromStdString(picture.string())), kGreen), 0);
    KeepPicture(picture, "elsewhere");
}

// Starts the program `name` of `bin` offscreen, without a picture.
void StartOffscreen(QProcess& program, const fs::path& bin, const char* name = "zorvek") {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(bin.string()));
    program.start(QString::fromStdString((bin / name).string()), {});
}

// True once `condition` holds, within 30 s while the program runs.
bool BecomesTrue(QProcess& program, const std::function<bool()>& condition) {
    for (int wait = 0; wait < 600 && !condition(); ++wait) program.waitForFinished(50);
    return condition();
}

bool FileHolds(const fs::path& path, const std::string& bytes) {
    return fs::exists(path) &&
           testing_support::ReadFileBytes(path).find(bytes) != std::string::npos;
}

// How long a program may take to end after SIGTERM before the test takes it for one that never
// ends. The end takes a few seconds at most (one whose window thread never comes back waits a
// grace of 2 s first), but closing the memories looks for their holders among all processes,
// and on a busy machine, or in a sanitized build, that alone may take many times as long.
constexpr int kEndBoundMilliseconds = 60000;

// SIGTERM ends the program with exit code 0, its memories removed as at a normal end.
void ExpectEndAfterTheSignal(QProcess& program, const FixtureInstallation& fixture) {
    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    const bool ended = program.waitForFinished(kEndBoundMilliseconds);
    if (!ended) {
        program.kill();
        program.waitForFinished(30000);
    }
    ASSERT_TRUE(ended) << "still running " << kEndBoundMilliseconds << " ms after SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    for (const std::string& name : fixture.MemoryNames()) {
        EXPECT_FALSE(fs::exists(fs::path("/dev/shm") / name)) << name;
    }
}

// A session's request to end the program closes the console like a log-off:
// the process ends with 0 and the memories no one else holds are gone.
TEST(ZorvekBinarySignals, TerminationSignalsEndTheConsoleAndRemoveItsMemories) {
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        FixtureInstallation fixture("DEMO");
        WriteDemoSite(fixture);
        InstallProgram(fixture);
        if (HasFatalFailure()) return;

        QProcess program;
        StartOffscreen(program, fixture.BinFolder());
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

// A request to end the program is heard while a box of the start waits for an answer.
TEST(ZorvekBinarySignals, ATerminationSignalEndsTheConsoleWhileAStartUpBoxWaits) {
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    InstallProgram(fixture);
    if (HasFatalFailure()) return;
    fs::remove(fixture.SystemIniPath());

    QProcess program;
    StartOffscreen(program, fixture.BinFolder());
    ASSERT_TRUE(program.waitForStarted(30000));
    // Every box also writes its text to standard error as it opens.
    QByteArray errors;
    for (int wait = 0; wait < 600 && !errors.contains("ZORVEK_SYS.ini"); ++wait) {
        program.waitForReadyRead(50);
        errors += program.readAllStandardError();
    }
    ASSERT_TRUE(errors.contains("ZORVEK_SYS.ini")) << errors.toStdString();

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
}

// The attach failure shows no box: the start goes on to its red banner, standard error names the
// memory and why. Ending then removes the memories the start had opened before it; the memory
// another process holds stays.
TEST(ZorvekBinarySignals, ATerminationSignalAfterTheAttachFailureRemovesTheMemoriesOpenedSoFar) {
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    InstallProgram(fixture);
    if (HasFatalFailure()) return;
    const std::vector<std::string>& names = fixture.MemoryNames();
    ASSERT_GE(names.size(), 2U);
    testing_support::MemoryHolder target;
    ASSERT_TRUE(target.Hold(names.back(), testing_support::MemoryHolder::HoldBy::Descriptor, 16));

    QProcess program;
    StartOffscreen(program, fixture.BinFolder());
    ASSERT_TRUE(program.waitForStarted(30000));
    QByteArray errors;
    for (int wait = 0; wait < 600 && !errors.contains("(0005)"); ++wait) {
        program.waitForReadyRead(50);
        errors += program.readAllStandardError();
    }
    ASSERT_TRUE(errors.contains("(0005)")) << errors.toStdString();
    EXPECT_TRUE(errors.contains(
        QByteArray::fromStdString(platform::cp932::ToUtf8(names.back() + ")のサイズ 16 バイト"))))
        << errors.toStdString();
    ASSERT_TRUE(fs::exists(fs::path("/dev/shm") / names.front()));

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        EXPECT_FALSE(fs::exists(fs::path("/dev/shm") / names[i])) << names[i];
    }
    EXPECT_TRUE(fs::exists(fs::path("/dev/shm") / names.back()));
    target.Release();
    fs::remove(fs::path("/dev/shm") / names.back());
}

// When a FIFO takes a memory's name.
enum class FifoTime {
    AtTheStart,    // before the console starts, held open for reading by another process
    WhileRunning,  // in place of the memory shown, held open for reading, met by the next tick
    AtTheEnd,      // in place of the memory shown, opened by nobody, right before the end
};

// Anyone may make a FIFO in /dev/shm: under a memory's name it never stops the console. At the
// start it is the attach failure, while running the debug log says the name was lost, and a
// request to end ends the console in every case, removing its other memories and leaving the FIFO.
TEST(ZorvekBinarySignals, AFifoUnderAMemorysNameNeverStopsTheConsole) {
    for (const FifoTime time : {FifoTime::AtTheStart, FifoTime::WhileRunning, FifoTime::AtTheEnd}) {
        SCOPED_TRACE(static_cast<int>(time));
        FixtureInstallation fixture("DEMO");
        WriteDemoSite(fixture);
        InstallProgram(fixture);
        if (HasFatalFailure()) return;
        const std::vector<std::string>& names = fixture.MemoryNames();
        // The first memory is the one the monitor shows; the last one is opened last.
        const std::string& planted = time == FifoTime::AtTheStart ? names.back() : names.front();
        const fs::path fifo = fs::path("/dev/shm") / planted;
        int reader = -1;
        const auto plant = [&] {
            fs::remove(fifo);
            ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
            if (time != FifoTime::AtTheEnd) {
                reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                ASSERT_GE(reader, 0);
            }
        };
        if (time == FifoTime::AtTheStart) plant();
        if (HasFatalFailure()) return;

        QProcess program;
        StartOffscreen(program, fixture.BinFolder());
        ASSERT_TRUE(program.waitForStarted(30000));
        QByteArray errors;
        if (time == FifoTime::AtTheStart) {
            for (int wait = 0; wait < 600 && !errors.contains("(0005)"); ++wait) {
                program.waitForReadyRead(50);
                errors += program.readAllStandardError();
            }
            ASSERT_TRUE(errors.contains("(0005)")) << errors.toStdString();
        } else {
            const fs::path lastMemory = fs::path("/dev/shm") / names.back();
            for (int wait = 0; wait < 600 && !fs::exists(lastMemory); ++wait) {
                program.waitForFinished(50);
            }
            ASSERT_TRUE(fs::exists(lastMemory)) << program.readAllStandardError().toStdString();
            plant();
            if (HasFatalFailure()) return;
        }
        if (time == FifoTime::WhileRunning) {
            const fs::path log = fixture.Root() / "log" / "Oskerd_Log.log";
            const std::string lost =
                "共有メモリ(マッピング名称 " + planted + ")の名前は共有メモリでないもの";
            bool logged = false;
            for (int wait = 0; wait < 600 && !logged; ++wait) {
                program.waitForFinished(50);
                logged = fs::exists(log) &&
                         testing_support::ReadFileBytes(log).find(lost) != std::string::npos;
            }
            EXPECT_TRUE(logged) << "no word of the lost name in the debug log";
        }

        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        struct stat status {};
        EXPECT_TRUE(::lstat(fifo.c_str(), &status) == 0 && S_ISFIFO(status.st_mode))
            << "the FIFO was removed";
        for (const std::string& name : names) {
            if (name != planted) {
                EXPECT_FALSE(fs::exists(fs::path("/dev/shm") / name)) << name;
            }
        }
        if (reader >= 0) ::close(reader);
        fs::remove(fifo);
    }
}

// Whoever holds the site log's lock does not stop the console: the monitor's timer runs on and
// logs each new text of a cell (without the lock, the debug log says so), and SIGTERM ends it.
TEST(ZorvekBinarySignals, AHeldSiteLogLockStopsNeitherTheConsoleNorItsEnd) {
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    // The page shown at start holds a text cell at offset 16 of the first memory.
    FixtureInstallation::WriteFile(fixture.SiteFolder() / "set" / "status_a.csv",
                                   "16,C8,Text,,\r\n");
    const fs::path siteLog = fixture.SiteFolder() / "log" / "zorvek_log.txt";
    fs::create_directories(siteLog.parent_path());
    InstallProgram(fixture);
    if (HasFatalFailure()) return;
    platform::LockFile held;
    ASSERT_EQ(held.Take((siteLog.parent_path() / "zorvek_log_mt.lock").string(), 0),
              platform::LockFile::Outcome::Held);

    QProcess program;
    StartOffscreen(program, fixture.BinFolder());
    ASSERT_TRUE(program.waitForStarted(30000));
    const fs::path memory = fs::path("/dev/shm") / fixture.MemoryNames().front();
    ASSERT_TRUE(BecomesTrue(program, [&] { return fs::exists(memory); }));
    for (const std::string text : {"ONE", "TWO"}) {
        SCOPED_TRACE(text);
        const int target = ::open(memory.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(target, 0);
        const std::string cell = text + std::string(8 - text.size(), '\0');
        ASSERT_EQ(::pwrite(target, cell.data(), cell.size(), 16), 8);
        ::close(target);
        EXPECT_TRUE(BecomesTrue(program, [&] {
            return FileHolds(siteLog, std::string("ガイドメッセージ表示 :[-001] ") + text + "\r\n");
        })) << "the monitor logged no new text";
    }
    EXPECT_TRUE(
        FileHolds(fixture.Root() / "log" / "Oskerd_Log.log", "が他のプロセスに保持されているため"));
    ExpectEndAfterTheSignal(program, fixture);
}

// A site copy that reads a file of a hung mount never ends by itself: a request to end abandons
// it. What was copied so far stays, and the debug log says which copy was cut short.
TEST(ZorvekBinarySignals, ATerminationSignalAbandonsASiteCopyStalledOnARead) {
    testing_support::TempFolder mounts;
    const testing_support::StalledMount hung(mounts.Path() / "hung");
    if (!hung.Mounted()) GTEST_SKIP() << "no FUSE mount here (it needs root and /dev/fuse)";
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    fs::create_symlink(hung.File(), fixture.SiteFolder() / "set" / "hung.csv");
    InstallProgram(fixture);
    if (HasFatalFailure()) return;
    fs::copy_file(ZORVEK_COPYING_CONSOLE, fixture.BinFolder() / "copying_console");

    QProcess program;
    StartOffscreen(program, fixture.BinFolder(), "copying_console");
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(BecomesTrue(program, [&] { return hung.ReadAsked(); }))
        << "the copy did not reach the file " << program.readAllStandardError().toStdString();
    ASSERT_EQ(program.state(), QProcess::Running);

    ExpectEndAfterTheSignal(program, fixture);
    EXPECT_TRUE(fs::exists(fixture.Root() / "site" / "COPY" / "map"));
    EXPECT_TRUE(FileHolds(fixture.Root() / "log" / "Oskerd_Log.log", "実行中のコピー("));
}

// An operation of the window's thread whose file lies on a hard-mounted share that stopped
// answering: the thread waits in the kernel for good and never hears a signal. A request to end
// ends the console all the same, with 0, after a short grace: the memories no other process holds
// are removed, and the debug log names the call left waiting and its file.
struct StalledOperation {
    const char* name;  // ZORVEK_OPERATION of the stalling console
};

class ZorvekBinaryStalled : public ::testing::TestWithParam<StalledOperation> {};

TEST_P(ZorvekBinaryStalled, ATerminationSignalEndsTheConsoleWhoseWindowThreadWaitsOnAHungMount) {
    const std::string operation = GetParam().name;
    FixtureInstallation fixture("DEMO");
    WriteDemoSite(fixture);
    const fs::path img = fixture.SiteFolder() / "img";
    testing_support::TempFolder mounts;
    const fs::path mountPoint =
        operation == "fexcopy" ? img / "fexcopy_from" : mounts.Path() / "hung";
    const testing_support::StalledMount hung(
        mountPoint, testing_support::StalledMount::Interrupts::IgnoredAsOnAHardMount);
    if (!hung.Mounted()) GTEST_SKIP() << "no FUSE mount here (it needs root and /dev/fuse)";
    if (operation == "save") {
        // The save reads the image's management file first.
        fs::create_symlink(hung.File(), img / "snap.mng");
    } else if (operation == "load") {
        service::ImageRecord record;
        record.MemoryName = "def_PLANT_STATUS";
        record.MemorySize = 4096;
        record.RangeSize = 256;
        record.MaskPattern = service::kImageMaskPattern;
        const service::ImageRecordBytes bytes = service::EncodeImageRecord(record);
        testing_support::WriteFileBytes(
            img / "snap.mng",
            std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        fs::create_symlink(hung.File(), img / "snap.bin");
    } else {
        fs::create_directories(img / "fexcopy_to");
        FixtureInstallation::WriteFile(fixture.SiteFolder() / "seq" / "copy.csv",
                                       std::string("fexcopy,0,") + hung.kFileName + ",0,16\r\n");
    }
    InstallProgram(fixture);
    if (HasFatalFailure()) return;
    fs::copy_file(ZORVEK_STALLING_CONSOLE, fixture.BinFolder() / "stalling_console");

    QProcess program;
    qputenv("ZORVEK_OPERATION", QByteArray::fromStdString(operation));
    StartOffscreen(program, fixture.BinFolder(), "stalling_console");
    qunsetenv("ZORVEK_OPERATION");
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(BecomesTrue(program, [&] { return hung.ReadAsked(); }))
        << "the operation did not reach the file " << program.readAllStandardError().toStdString();
    ASSERT_EQ(program.state(), QProcess::Running);

    ExpectEndAfterTheSignal(program, fixture);
    if (HasFatalFailure()) return;
    const fs::path log = fixture.Root() / "log" / "Oskerd_Log.log";
    EXPECT_TRUE(FileHolds(log, "終わらない操作(")) << "the debug log does not say what was left";
    EXPECT_TRUE(FileHolds(log, hung.File().string() + ")を残したまま終了します。"))
        << testing_support::ReadFileBytes(log);
}

INSTANTIATE_TEST_SUITE_P(Operations, ZorvekBinaryStalled,
                         ::testing::Values(StalledOperation{"save"}, StalledOperation{"load"},
                                           StalledOperation{"fexcopy"}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The documented way to a new installation: scripts/new-installation from the build, then the
// program started in its bin folder finds its site, its memory and its pages.
TEST(NewInstallation, StartsCleanlyOnTheSiteItNames) {
    testing_support::TempFolder folder;
    // Literals are CP932 here; the shell and the file system speak UTF-8.
    const std::string siteName = "試験_" + testing_support::UniqueName("inst");
    const std::string site = platform::cp932::ToUtf8(siteName);
    const fs::path root = folder.Path() / "root";
    const auto install = [&] {
        QProcess script;
        script.start("bash", {QString::fromUtf8(ZORVEK_SOURCE_DIR "/scripts/new-installation"),
                              QString::fromStdString(root.string()), QString::fromStdString(site),
                              "--from", QString::fromUtf8(ZORVEK_BIN_DIR "/..")});
        ASSERT_TRUE(script.waitForFinished(60000));
        ASSERT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    };
    install();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // Run again, it refreshes the programs as new files renamed into place: a console running
    // from the folder keeps the files it has loaded, untouched.
    const char* const programs[] = {"zorvek", "ValueTextSYS.so", "ValueTextUSER.so",
                                    "shmdef_writer"};
    std::vector<ino_t> before;
    for (const char* name : programs) {
        struct stat status;
        ASSERT_EQ(::stat((root / "bin" / name).c_str(), &status), 0);
        before.push_back(status.st_ino);
    }
    install();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    for (std::size_t i = 0; i < std::size(programs); ++i) {
        struct stat status;
        ASSERT_EQ(::stat((root / "bin" / programs[i]).c_str(), &status), 0);
        EXPECT_NE(status.st_ino, before[i]) << programs[i];
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "bin"), fs::directory_iterator()), 4);

    const fs::path siteFolder = root / "site" / site;
    for (const fs::path& file :
         {root / "bin/zorvek", root / "bin/ValueTextSYS.so", root / "bin/ValueTextUSER.so",
          root / "bin/shmdef_writer", root / "ini/ZORVEK_SYS.ini",
          siteFolder / "map/SharedMem_Define.dat", siteFolder / "set/_ZORVEK-SAMPLE.csv",
          siteFolder / "ini" / platform::cp932::ToUtf8(siteName + "サイト操作割付.ini")}) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
    for (const char* folderName : {"dic", "img", "log", "seq", "sys", "code"}) {
        EXPECT_TRUE(fs::is_directory(siteFolder / folderName)) << folderName;
    }
    // The system INI file names the site in CP932, as the program reads it.
    const std::string systemIni = testing_support::ReadFileBytes(root / "ini/ZORVEK_SYS.ini");
    EXPECT_NE(systemIni.find("ZRV_SITENAME=" + siteName + "\r\n"), std::string::npos);

    ExpectBannerAfterAStart(root / "bin", "new_installation", kGreen, kRed);
    const std::string memory = site + "_MEMORY_001";
    EXPECT_FALSE(fs::exists(fs::path("/dev/shm") / memory)) << "left behind by the program";
    fs::remove(fs::path("/dev/shm") / (memory + "_MT.mutex"));
}

}  // namespace
