#pragma once
// Runs a call that might block for ever (an open that waits on a FIFO for its
// writer) in a child process with an alarm: the call ends within the time, or
// the child is ended and the test fails instead of hanging.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace testing_support {

// The shortest alarm: the bound only catches a call that blocks for ever, and on a busy machine
// (every processor taken, several test processes side by side, a sanitized build) a call that
// returns at once alone may take many seconds.
inline constexpr unsigned kShortestAlarmSeconds = 60;

// Success when `call` returns true in a child process within `seconds` (at least
// kShortestAlarmSeconds); a call that returns false, or is still running when the alarm ends the
// child, is a failure.
inline ::testing::AssertionResult ReturnsTrueWithin(unsigned seconds,
                                                    const std::function<bool()>& call) {
    seconds = seconds < kShortestAlarmSeconds ? kShortestAlarmSeconds : seconds;
    const pid_t child = ::fork();
    if (child < 0) return ::testing::AssertionFailure() << "cannot fork";
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(call() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        return ::testing::AssertionFailure() << "still blocked after " << seconds << " s";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return ::testing::AssertionFailure() << "the call gave the wrong answer";
    }
    return ::testing::AssertionSuccess();
}

// Makes a FIFO at the (system) path; nobody ever writes into it.
inline bool MakeFifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

}  // namespace testing_support
