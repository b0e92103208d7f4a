#include "console/app/console_run.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include "console/app/ZorvekApp.h"
#include "console/app/termination.h"
#include "service/launchers.h"

namespace console {

int RunConsole(int argc, char** argv, const std::function<void(CZORVEKApp&)>& afterStart) {
    // Only the program's name reaches Qt, so no argument changes its behaviour.
    int qtArgumentCount = argc > 0 ? 1 : 0;
    QApplication application(qtArgumentCount, argv);
    QApplication::setApplicationName(QStringLiteral("ZORVEK"));

    CZORVEKApp app;
    const TerminationHandler termination(app);
    app.InitInstance();
    if (afterStart) afterStart(app);
    // The desktop opener and the text viewer are never waited for; a failure they report on
    // ending is shown within half a second.
    QTimer launchWatch;
    QObject::connect(&launchWatch, &QTimer::timeout, [] { service::ReportEndedLaunches(); });
    launchWatch.start(500);
    QApplication::exec();
    // The main window deletes itself once the loop has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return app.ExitInstance();
}

}  // namespace console
