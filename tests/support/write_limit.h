#pragma once
// A full disk on demand: while a WriteLimit lives, no file of this process can
// grow past `bytes` (RLIMIT_FSIZE). SIGXFSZ is set by the console's own
// start-up call, so a write past the limit fails with EFBIG as it does in the
// console; should that call stop ignoring the signal, such a write ends the
// test as it would end the console. Files already longer are not cut.
//
// RunUnderWriteLimit goes one step further: the call runs in a child process
// that starts as the console does, so a write past the limit that the console
// would not survive shows as a child ended by a signal, not as a dead test.

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "platform/file_size_limit.h"

namespace testing_support {

class WriteLimit {
  public:
    explicit WriteLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, nullptr, &savedAction_);
        platform::IgnoreFileSizeSignal();
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~WriteLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &savedAction_, nullptr);
    }
    WriteLimit(const WriteLimit&) = delete;
    WriteLimit& operator=(const WriteLimit&) = delete;

  private:
    rlimit saved_{};
    struct sigaction savedAction_ {};
};

// How a child of RunLikeTheConsole ended.
struct ChildEnd {
    int signal = 0;  // the signal that ended it; 0 when it exited
    int code = -1;   // its exit code (what the call returned)
};

// Runs call in a forked child that first sets its signals as the console does at start-up. The
// call returns the child's exit code (0 to 255).
inline ChildEnd RunLikeTheConsole(const std::function<int()>& call) {
    const pid_t child = fork();
    if (child < 0) return {};
    if (child == 0) {
        platform::IgnoreFileSizeSignal();
        _exit(call());
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return {};
    }
    if (WIFSIGNALED(status)) return {WTERMSIG(status), -1};
    return {0, WEXITSTATUS(status)};
}

// As RunLikeTheConsole, with no file of the child growing past `bytes`.
inline ChildEnd RunUnderWriteLimit(rlim_t bytes, const std::function<int()>& call) {
    return RunLikeTheConsole([&] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        return setrlimit(RLIMIT_FSIZE, &limit) == 0 ? call() : 255;
    });
}

}  // namespace testing_support
