#pragma once
// Ending the console when the session asks it to (SIGTERM, SIGINT, SIGHUP), as
// a log-off ends a program: the main window goes without storing or saving its
// settings, and its shared memories are closed (removed where no other process
// holds them). A site copy or delete in progress is abandoned, not waited for, and
// a wait of the window's thread (a save waiting its turn) is not returned into.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

#include "platform/termination_signals.h"

class CZORVEKApp;

namespace console {

class TerminationHandler : public QObject {
    Q_OBJECT
  public:
    // Takes over the signals from now on; construct it before the windows exist.
    explicit TerminationHandler(CZORVEKApp& app);

  private:
    void OnSignal();
    void EndConsole();
    [[noreturn]] void EndWithoutUnwinding();

    CZORVEKApp& app_;
    platform::TerminationSignals signals_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace console
