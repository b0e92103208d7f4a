// The console program ZORVEK. It reads no command line: arguments change nothing.
// Exit code 0 after a normal end (SIGTERM, SIGINT and SIGHUP included, which end
// it without saving); 1 when the system INI file is missing or there is no display.
//
// Test hook: when the environment variable ZORVEK_SCREENSHOT names a file, the
// program saves a PNG picture of its main window there as soon as its event
// loop runs, and then ends through "終了" as a user would. Tests use it to
// check the real program offscreen (QT_QPA_PLATFORM=offscreen).

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "console/app/ZorvekApp.h"
#include "console/app/console_run.h"
#include "console/windows/main/MainDialog.h"
#include "platform/file_size_limit.h"

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Qt aborts without a display and says so in its own terms; a user learns here what to do.
bool HasDisplay() {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

void ScheduleScreenshot(CZORVEKApp& app) {
    const QByteArray path = qgetenv("ZORVEK_SCREENSHOT");
    if (path.isEmpty()) {
        return;
    }
    QTimer::singleShot(0, [&app, target = QString::fromLocal8Bit(path)] {
        app.MainDialog->grab().save(target, "PNG");
        app.MainDialog->SendCommand(ui::kIdOk);
    });
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is written: a write past a file-size limit then fails as a write, and the
    // console reports it instead of being ended by the signal.
    platform::IgnoreFileSizeSignal();
    if (!HasDisplay()) {
        std::fputs(
            "zorvek: needs a display (DISPLAY or WAYLAND_DISPLAY is not set); to run it without "
            "one, start it with QT_QPA_PLATFORM=offscreen\n",
            stderr);
        return 1;
    }
    return console::RunConsole(argc, argv, ScheduleScreenshot);
}
