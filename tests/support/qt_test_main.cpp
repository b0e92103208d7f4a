// Widget tests need an application object; they run offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "support/temp_folder.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
