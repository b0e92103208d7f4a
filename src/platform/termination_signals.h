#pragma once

// The requests to end the program that a session sends: SIGTERM (log-off,
// shutdown, kill), SIGHUP (the terminal or session went away) and SIGINT
// (Ctrl+C). Their default is to end the process on the spot, which would skip
// closing the shared memories. Here they become an event of the main loop: the
// handler only writes the signal's number into a pipe (safe in a signal
// handler), and the program reads it back where it may do anything, e.g. with
// poll or a socket notifier on Descriptor().

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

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

    // The end after a signal is taken by one thread only: the one that hears it as usual, or the
    // watcher of WatchForOverdueEnd. True for the first caller, false for every later one (which
    // must then leave everything as it is: the process is about to end).
    bool ClaimEnd() { return !endClaimed_.exchange(true); }

    // Starts a thread for the case that the thread meant to hear the signals cannot come back to
    // do so (a read of a hung network mount). Once a signal has come and nobody has claimed the
    // end within the grace, it claims it, runs `onOverdue` on a thread of its own, gives it the
    // bound to return and ends the process with _exit(0) whatever the other threads are doing. Call
    // it once, on an installed object; the thread ends with the object. Times in milliseconds.
    // A signal the kernel gave to a thread that waits where no signal reaches it (the handler
    // never runs there) is taken by the watcher, which then makes it readable on Descriptor() as
    // well.
    void WatchForOverdueEnd(int graceMilliseconds, int boundMilliseconds,
                            std::function<void()> onOverdue);

  private:
    void WatchOverdue(int graceMilliseconds, int boundMilliseconds,
                      const std::function<void()>& onOverdue);

    static constexpr int kSignalCount = 3;
    int readFd_ = -1;
    int writeFd_ = -1;
    // The watcher's own news of a signal, and the word to stop it.
    int watchReadFd_ = -1;
    int watchWriteFd_ = -1;
    int stopReadFd_ = -1;
    int stopWriteFd_ = -1;
    std::thread watcher_;
    std::atomic<bool> endClaimed_{false};
    struct sigaction previous_[kSignalCount] = {};
};

// What the thread `thread` of this process waits in, for a report of an end that could not wait
// for it: the system call and the file it is about ("pread64 /mnt/data/plant.bin"); empty when
// the thread runs outside any system call or cannot be inspected.
std::string DescribeBlockedCall(pid_t thread);

}  // namespace platform
