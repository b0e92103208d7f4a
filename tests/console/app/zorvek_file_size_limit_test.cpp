// The real program under a file-size limit (`ulimit -f`): a debug log already
// past the limit takes no line, yet the console starts, shows its window and
// ends cleanly; standard error says why the log is not written.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <filesystem>
#include <string>

#include "console/fixture_installation.h"
#include "support/file_bytes.h"

namespace {

namespace fs = std::filesystem;
using console_test::FixtureInstallation;

constexpr rlim_t kLimit = 512 << 10;

TEST(ZorvekUnderAFileSizeLimit, ADebugLogPastTheLimitNeverEndsTheConsole) {
    FixtureInstallation fixture("DEMO");
    fixture.WriteDefinitions(console_test::HeaderWithSwitches(1, "ZORVEK"),
                             {fixture.Memory("PLANT_STATUS", 4096)});
    fixture.WriteSystemIni({"ZRV_SITENAME=" + fixture.Site(), "INITIAL_FILENAME=site.ini"});
    fixture.WriteSiteIni("site.ini", {"INITIAL_ZRV_NAME_001=PLANT_STATUS"});
    const fs::path built = ZORVEK_BIN_DIR;
    ASSERT_TRUE(fs::exists(built / "zorvek")) << "build the zorvek target first";
    fs::copy_file(built / "zorvek", fixture.BinFolder() / "zorvek");
    // Past the limit, but short of the length that moves a log to its backup.
    const fs::path log = fixture.Root() / "log" / "Oskerd_Log.log";
    const std::string old(kLimit + 4096, 'x');
    FixtureInstallation::WriteFile(log, old);

    const fs::path picture = fixture.Root() / "window.png";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("ZORVEK_SCREENSHOT", QString::fromStdString(picture.string()));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(fixture.BinFolder().string()));
    program.setChildProcessModifier([] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QString::fromStdString((fixture.BinFolder() / "zorvek").string()), {});
    ASSERT_TRUE(program.waitForStarted(30000));
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not end";

    const std::string errors = program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << errors;
    EXPECT_EQ(program.exitCode(), 0) << errors;
    EXPECT_TRUE(fs::exists(picture)) << "the main window was never shown";
    EXPECT_NE(errors.find("zorvek: debug log ../log/Oskerd_Log.log: lines cannot be written: "),
              std::string::npos)
        << errors;
    EXPECT_EQ(testing_support::ReadFileBytes(log), old);
}

}  // namespace
