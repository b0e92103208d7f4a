#include "platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Write end of the installed object's pipe, -1 while none is installed. Read by the handler.
std::atomic<int> installedWriteFd{-1};

extern "C" void OnTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const int fd = installedWriteFd.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        // A full pipe already holds a pending signal: losing this one changes nothing.
        (void)!::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals() {
    static_assert(sizeof kSignals / sizeof kSignals[0] == kSignalCount);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    int none = -1;
    if (!installedWriteFd.compare_exchange_strong(none, fds[1])) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    readFd_ = fds[0];
    writeFd_ = fds[1];
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    // Restarted calls: a signal must not make an unrelated read or wait fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &action, &previous_[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    if (!Installed()) {
        return;
    }
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    // A handler running on another thread at this very moment may have read the descriptor
    // before it is withdrawn; meant to live as long as the program, the object is seldom
    // destroyed while signals come.
    installedWriteFd.store(-1);
    ::close(writeFd_);
    ::close(readFd_);
}

int TerminationSignals::Dispatch(const std::function<void(int signalNumber)>& onSignal) {
    if (!Installed()) {
        return 0;
    }
    int count = 0;
    unsigned char bytes[64];
    for (;;) {
        const ssize_t got = ::read(readFd_, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;  // EAGAIN: nothing more has arrived
        }
        for (ssize_t i = 0; i < got; ++i) {
            ++count;
            if (onSignal) {
                onSignal(bytes[i]);
            }
        }
    }
    return count;
}

}  // namespace platform
