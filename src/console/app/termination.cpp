#include "console/app/termination.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>

#include "console/app/ZorvekApp.h"
#include "console/engine/site/shell_file_operation.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/system/SystemDialog.h"
#include "service/debug_log.h"
#include "service/user_interface.h"
#include "ui/wait.h"

namespace console {

TerminationHandler::TerminationHandler(CZORVEKApp& app) : app_(app) {
    if (!signals_.Installed()) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signals_.Descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationHandler::OnSignal);
}

void TerminationHandler::OnSignal() {
    if (signals_.Dispatch([](int) {}) == 0) {
        return;
    }
    EndConsole();
}

void TerminationHandler::EndConsole() {
    // During the start a box of it (a missing system INI file or definition file) waits in its
    // own loop, which quitting would not reach; there is nothing to store yet, so the process
    // ends as the start's own failures end it.
    if (!app_.Started()) {
        service::Ui().EndProcess(0);
        return;
    }
    if ((app_.SystemDialog != nullptr && app_.SystemDialog->Busy()) || ui::WaitInProgress()) {
        EndWithoutUnwinding();
    }
    if (app_.MainDialog != nullptr && !app_.MainDialog->IsDestroyed()) {
        // The way Esc goes: nothing is stored, the memories are closed on destruction.
        app_.MainDialog->DestroyWindow();
    } else {
        QCoreApplication::quit();
    }
}

// For a signal heard inside a wait of the window's thread, where the normal end cannot be taken:
// - a copy or delete of the system-management window runs on its worker thread, and a read there
//   may never return (a file of a hung network mount). It is abandoned, neither waited for nor
//   unwound under the worker (the objects the handler unwinds are the worker's);
// - a command further down the stack goes on once its wait returns, such as a save waiting its
//   turn in the img folder, which would then read a memory closed under it. It has written
//   nothing yet (it waits before its first byte) and never goes on.
// The memories are closed as at a normal end and the process ends at once.
void TerminationHandler::EndWithoutUnwinding() {
    const std::string abandoned = site::clsSHFileOperation::DescribeAbandoned();
    if (!abandoned.empty()) service::WriteDebugLog(service::kOskerdChannel, abandoned.c_str());
    app_.CloseMemories();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace console
