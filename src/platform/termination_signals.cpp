#include "platform/termination_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
// How often the watcher looks for a signal that no thread has taken.
constexpr int kLookMilliseconds = 100;

// Write ends of the installed object's pipes, -1 while none is installed. Read by the handler.
std::atomic<int> installedWriteFd{-1};
std::atomic<int> installedWatchFd{-1};

extern "C" void OnTerminationSignal(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    // A full pipe already holds a pending signal: losing this one changes nothing.
    for (const std::atomic<int>* installed : {&installedWriteFd, &installedWatchFd}) {
        const int fd = installed->load();
        if (fd >= 0) (void)!::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

bool MakePipe(int& readFd, int& writeFd) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    readFd = fds[0];
    writeFd = fds[1];
    return true;
}

void ClosePipe(int& readFd, int& writeFd) {
    for (int* fd : {&readFd, &writeFd}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void Drain(int fd) {
    unsigned char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

// Waits until fd is readable or the time has passed (a negative time: no limit); true when
// readable.
bool ReadableWithin(int fd, int milliseconds) {
    pollfd entry{fd, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, milliseconds);
        if (ready >= 0) return ready > 0;
        if (errno != EINTR) return false;
    }
}

// Runs `work` on a thread of its own and returns once it has returned or `bound` has passed.
void RunWithin(const std::function<void()>& work, int boundMilliseconds) {
    struct Outcome {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    auto outcome = std::make_shared<Outcome>();
    std::thread([work, outcome] {
        work();
        const std::lock_guard<std::mutex> hold(outcome->lock);
        outcome->done = true;
        outcome->changed.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(outcome->lock);
    outcome->changed.wait_for(hold, std::chrono::milliseconds(boundMilliseconds),
                              [&outcome] { return outcome->done; });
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
    if (MakePipe(watchReadFd_, watchWriteFd_)) installedWatchFd.store(watchWriteFd_);
    MakePipe(stopReadFd_, stopWriteFd_);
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
    if (watcher_.joinable()) {
        const unsigned char stop = 1;
        (void)!::write(stopWriteFd_, &stop, 1);
        watcher_.join();
    }
    for (int i = 0; i < kSignalCount; ++i) {
        ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    // A handler running on another thread at this very moment may have read the descriptor
    // before it is withdrawn; meant to live as long as the program, the object is seldom
    // destroyed while signals come.
    installedWriteFd.store(-1);
    installedWatchFd.store(-1);
    ClosePipe(readFd_, writeFd_);
    ClosePipe(watchReadFd_, watchWriteFd_);
    ClosePipe(stopReadFd_, stopWriteFd_);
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

void TerminationSignals::WatchForOverdueEnd(int graceMilliseconds, int boundMilliseconds,
                                            std::function<void()> onOverdue) {
    if (!Installed() || watchReadFd_ < 0 || stopReadFd_ < 0 || watcher_.joinable()) return;
    watcher_ =
        std::thread([this, graceMilliseconds, boundMilliseconds, onOverdue = std::move(onOverdue)] {
            WatchOverdue(graceMilliseconds, boundMilliseconds, onOverdue);
        });
}

void TerminationSignals::WatchOverdue(int graceMilliseconds, int boundMilliseconds,
                                      const std::function<void()>& onOverdue) {
    sigset_t terminations;
    sigemptyset(&terminations);
    for (const int signalNumber : kSignals) sigaddset(&terminations, signalNumber);
    pollfd entries[2] = {{watchReadFd_, POLLIN, 0}, {stopReadFd_, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(entries, 2, kLookMilliseconds);
        if (ready < 0 && errno != EINTR) return;
        if (ready > 0 && (entries[1].revents & POLLIN) != 0) return;
        if (ready > 0 && (entries[0].revents & POLLIN) != 0) break;
        // The kernel may have chosen a thread that waits in a call no signal ends (a read of a
        // hard network mount) to take the signal: it stays pending for the process, and no
        // handler runs until it is taken here.
        siginfo_t info;
        const timespec none{0, 0};
        const int taken = ::sigtimedwait(&terminations, &info, &none);
        if (taken > 0) OnTerminationSignal(taken);
    }
    Drain(watchReadFd_);
    // The thread that hears the signal as usual ends the process within the grace, or stops the
    // watcher as the object goes; only a thread that cannot come back leaves the end to it.
    if (ReadableWithin(stopReadFd_, graceMilliseconds) || !ClaimEnd()) return;
    if (onOverdue) RunWithin(onOverdue, boundMilliseconds);
    ::_exit(0);
}

namespace {

// The system calls a thread of the console may be found waiting in with a file in hand: the
// descriptor's argument, or the path's, counted from 0.
struct CallShape {
    long number;
    const char* name;
    int descriptorArgument;  // -1: none
    int pathArgument;        // -1: none
};

const CallShape kCallShapes[] = {
    {SYS_read, "read", 0, -1},
    {SYS_pread64, "pread64", 0, -1},
    {SYS_readv, "readv", 0, -1},
    {SYS_preadv, "preadv", 0, -1},
    {SYS_write, "write", 0, -1},
    {SYS_pwrite64, "pwrite64", 0, -1},
    {SYS_writev, "writev", 0, -1},
    {SYS_pwritev, "pwritev", 0, -1},
    {SYS_fsync, "fsync", 0, -1},
    {SYS_fdatasync, "fdatasync", 0, -1},
    {SYS_ftruncate, "ftruncate", 0, -1},
    {SYS_fallocate, "fallocate", 0, -1},
    {SYS_flock, "flock", 0, -1},
    {SYS_fstat, "fstat", 0, -1},
    {SYS_getdents64, "getdents64", 0, -1},
    {SYS_close, "close", 0, -1},
    {SYS_sendfile, "sendfile", 1, -1},
    {SYS_copy_file_range, "copy_file_range", 0, -1},
    {SYS_openat, "openat", -1, 1},
    {SYS_newfstatat, "newfstatat", -1, 1},
    {SYS_statx, "statx", -1, 1},
    {SYS_faccessat, "faccessat", -1, 1},
    {SYS_readlinkat, "readlinkat", -1, 1},
    {SYS_unlinkat, "unlinkat", -1, 1},
    {SYS_mkdirat, "mkdirat", -1, 1},
    {SYS_renameat2, "renameat2", -1, 1},
#ifdef SYS_open
    {SYS_open, "open", -1, 0},
    {SYS_stat, "stat", -1, 0},
    {SYS_lstat, "lstat", -1, 0},
    {SYS_access, "access", -1, 0},
    {SYS_rename, "rename", -1, 0},
    {SYS_unlink, "unlink", -1, 0},
#endif
};

// What the descriptor fd of this process names, as /proc shows it.
std::string DescriptorTarget(unsigned long fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    char target[4096];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
    if (length <= 0) return "descriptor " + std::to_string(fd);
    return std::string(target, static_cast<std::size_t>(length));
}

// The text at `address` of this process, read without trusting the address.
std::string TextAt(unsigned long address) {
    char text[4096] = {};
    iovec local{text, sizeof text - 1};
    iovec remote{reinterpret_cast<void*>(address), sizeof text - 1};
    // A page boundary may stop the read short of the whole buffer: then at least that page.
    ssize_t got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (got <= 0) {
        remote.iov_len = 4096 - (address % 4096);
        if (remote.iov_len > sizeof text - 1) remote.iov_len = sizeof text - 1;
        local.iov_len = remote.iov_len;
        got = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    }
    if (got <= 0) return {};
    return std::string(text, ::strnlen(text, static_cast<std::size_t>(got)));
}

}  // namespace

std::string DescribeBlockedCall(pid_t thread) {
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (file == nullptr) return {};
    char line[512] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return {};
    // "number argument1 ... argument6 stack counter", the arguments in hexadecimal; "running" or
    // "-1 ..." outside any call.
    char* next = line;
    char* end = nullptr;
    const long number = std::strtol(next, &end, 10);
    if (end == next || number < 0) return {};
    std::vector<unsigned long> arguments;
    for (next = end; arguments.size() < 6; next = end) {
        const unsigned long argument = std::strtoul(next, &end, 16);
        if (end == next) break;
        arguments.push_back(argument);
    }
    for (const CallShape& shape : kCallShapes) {
        if (shape.number != number) continue;
        std::string about;
        const auto at = [&arguments](int index) {
            return static_cast<std::size_t>(index) < arguments.size()
                       ? arguments[static_cast<std::size_t>(index)]
                       : 0UL;
        };
        if (shape.descriptorArgument >= 0) about = DescriptorTarget(at(shape.descriptorArgument));
        if (shape.pathArgument >= 0) about = TextAt(at(shape.pathArgument));
        return about.empty() ? std::string(shape.name) : std::string(shape.name) + " " + about;
    }
    return "system call " + std::to_string(number);
}

}  // namespace platform
