#pragma once
// Ending the console when the session asks it to (SIGTERM, SIGINT, SIGHUP), as
// a log-off ends a program: the main window goes without storing or saving its
// settings, and its shared memories are closed (removed where no other process
// holds them). No command that the signal interrupts runs on: heard inside a box,
// a dialog or a wait of the window's thread (a save waiting its turn, a site copy
// or delete in progress), the console ends there and never returns into it. When
// the window's thread cannot come back to hear the signal at all (a read of a hung
// network mount), a watcher ends the process after a short grace.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "platform/termination_signals.h"

class CZORVEKApp;

namespace console {

// How long the window's thread has to end the console after a signal before the watcher does.
inline constexpr int kTerminationGraceMilliseconds = 2000;

class TerminationHandler : public QObject {
    Q_OBJECT
  public:
    // Takes over the signals from now on; construct it on the window's thread before the windows
    // exist. `mainLoopLevel` is the level of the event loop that runs nothing of the console below
    // it (1: QApplication::exec); a signal heard in a loop deeper than that has a command below.
    explicit TerminationHandler(CZORVEKApp& app, int mainLoopLevel = 1);

  private:
    void OnSignal();
    void EndConsole();
    bool CommandBelow() const;
    [[noreturn]] void EndWithoutUnwinding();
    // On the watcher's side, while the window's thread is somewhere it cannot come back from.
    void EndOverdue() const;

    CZORVEKApp& app_;
    const int mainLoopLevel_;
    const pid_t windowThread_;
    platform::TerminationSignals signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace console
