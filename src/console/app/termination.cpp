#include "console/app/termination.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/app/ZorvekApp.h"
#include "console/engine/site/shell_file_operation.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/system/SystemDialog.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "ui/modal_hook.h"
#include "ui/wait.h"

namespace console {
namespace {

// How long the watcher gives the removal of the memories and its line in the debug log: they may
// meet the hung mount as well.
constexpr int kOverdueEndBoundMilliseconds = 3000;

}  // namespace

TerminationHandler::TerminationHandler(CZORVEKApp& app, int mainLoopLevel)
    : app_(app), mainLoopLevel_(mainLoopLevel), windowThread_(::gettid()) {
    if (!signals_.Installed()) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signals_.Descriptor(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &TerminationHandler::OnSignal);
    signals_.WatchForOverdueEnd(kTerminationGraceMilliseconds, kOverdueEndBoundMilliseconds,
                                [this] { EndOverdue(); });
}

void TerminationHandler::OnSignal() {
    if (signals_.Dispatch([](int) {}) == 0) {
        return;
    }
    if (!signals_.ClaimEnd()) {
        // The watcher ends the process this very moment; nothing here may run on meanwhile.
        for (;;) ::pause();
    }
    EndConsole();
}

void TerminationHandler::EndConsole() {
    // During the start a box of it (a missing system INI file or definition file) waits in its
    // own loop with the start below it; a box, a dialog or a wait later on has the command that
    // opened it below. None of them is returned into.
    if (!app_.Started() || CommandBelow()) {
        EndWithoutUnwinding();
    }
    if (app_.MainDialog != nullptr && !app_.MainDialog->IsDestroyed()) {
        // The way Esc goes: nothing is stored, the memories are closed on destruction.
        app_.MainDialog->DestroyWindow();
    } else {
        QCoreApplication::quit();
    }
}

// True when the signal is heard in a loop that some command of the window's thread runs: a box or
// a modal dialog (of a command, of a timer's tick), a wait, a menu, a copy or delete of the
// system-management window in progress.
bool TerminationHandler::CommandBelow() const {
    return ui::ModalInProgress() || ui::WaitInProgress() ||
           (app_.SystemDialog != nullptr && app_.SystemDialog->Busy()) ||
           QThread::currentThread()->loopLevel() > mainLoopLevel_;
}

// For a signal heard where the normal end cannot be taken:
// - a copy or delete of the system-management window runs on its worker thread, and a read there
//   may never return (a file of a hung network mount). It is abandoned, neither waited for nor
//   unwound under the worker (the objects the handler unwinds are the worker's);
// - a command further down the stack goes on once its box or wait returns, such as a save waiting
//   its turn in the img folder or a sequence statement whose error line opened a box, which would
//   then read or write a memory closed under it. It never goes on.
// The memories are closed as at a normal end and the process ends at once.
void TerminationHandler::EndWithoutUnwinding() {
    const std::string abandoned = site::clsSHFileOperation::DescribeAbandoned();
    if (!abandoned.empty()) service::WriteDebugLog(service::kOskerdChannel, abandoned.c_str());
    app_.CloseMemories();
    std::fflush(nullptr);
    std::_Exit(0);
}

// The window's thread has not come back to hear the signal: it waits in a call that does not
// return. Nothing it owns is touched; the names of the memories no other process holds are removed
// as closing would remove them (the views stay mapped under the waiting call), and the debug log
// says what was left unfinished.
void TerminationHandler::EndOverdue() const {
    std::string call = platform::DescribeBlockedCall(windowThread_);
    if (call.empty()) call = "不明";
    const std::string text = "終了要求を受けましたが、ウィンドウのスレッドが " +
                             std::to_string(kTerminationGraceMilliseconds / 1000) +
                             " 秒たっても戻らないため、終わらない操作(" + call +
                             ")を残したまま終了します。";
    service::WriteDebugLogFromAnyThread(service::kOskerdChannel, text.c_str());
    platform::SharedMemory::RemoveNamesOfUnheldObjects();
}

}  // namespace console
