#pragma once

// The requests to end the program that a session sends: SIGTERM (log-off,
// shutdown, kill), SIGHUP (the terminal or session went away) and SIGINT
// (Ctrl+C). Their default is to end the process on the spot, which would skip
// closing the shared memories. Here they become an event of the main loop: the
// handler only writes the signal's number into a pipe (safe in a signal
// handler), and the program reads it back where it may do anything, e.g. with
// poll or a socket notifier on Descriptor().

#include <signal.h>

#include <functional>

namespace platform {

class TerminationSignals {
  public:
    // Installs the handlers of SIGTERM, SIGINT and SIGHUP. Only one object holds them at a time;
    // a second one stays uninstalled.
    TerminationSignals();
    // Puts back the handlers that were in place before.
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // True when this object's handlers are in place.
    bool Installed() const { return readFd_ >= 0; }
    // Becomes readable when a signal has arrived and stays so until Dispatch takes it; -1 when
    // not installed.
    int Descriptor() const { return readFd_; }
    // Takes every signal that has arrived and calls onSignal with each one's number, in the
    // order they came. Returns how many there were (0 when none; never waits).
    int Dispatch(const std::function<void(int signalNumber)>& onSignal);

  private:
    static constexpr int kSignalCount = 3;
    int readFd_ = -1;
    int writeFd_ = -1;
    struct sigaction previous_[kSignalCount] = {};
};

}  // namespace platform
