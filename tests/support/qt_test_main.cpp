// Widget tests need an application object; they run offscreen unless told otherwise, on one
// screen of 1600 x 1200 pixels at 96 dpi, the desktop the console's windows are laid out for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <memory>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

int main(int argc, char** argv) {
    testing_support::TempFolder platformFolder;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen") {
        const auto screens = platformFolder.Path() / "screens.json";
        testing_support::WriteFileBytes(
            screens, R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600,)"
                     R"( "height": 1200, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens.string()).c_str());
    }
    // Without a runtime folder Qt makes one of its own under the temporary folder and
    // leaves it there; this one goes away with the run.
    std::unique_ptr<testing_support::TempFolder> runtimeFolder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeFolder = std::make_unique<testing_support::TempFolder>();
        qputenv("XDG_RUNTIME_DIR", runtimeFolder->String().c_str());
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
