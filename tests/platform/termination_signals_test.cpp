/*
 * Tests TerminationSignals, the object that takes over SIGTERM, SIGINT and SIGHUP so that raising
 * them no longer ends the process, and the DescribeBlockedCall helper. A caught signal makes
 * Descriptor() readable, and Dispatch() then hands each pending signal number to a callback in
 * arrival order and returns the count. Only one object holds the handlers at a time, and the
 * earlier dispositions return when it is destroyed. Other tests check that WatchForOverdueEnd ends
 * the process with status 0 when nobody takes the end, that ClaimEnd succeeds once, and that a
 * thread blocked in read is named with its file.
 */
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::TerminationSignals;

// A timeout of 0 checks without waiting. The result is true only when poll reports exactly this
// one entry and that entry has POLLIN set, so a timeout (0) or an error (-1) both count as not
// readable.
bool Readable(int fd, int timeoutMs) {
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, timeoutMs) == 1 && (entry.revents & POLLIN) != 0;
}

TEST(TerminationSignals, EachSignalReachesTheCallbackOutsideTheHandlerInOrder) {
    TerminationSignals signals;
    ASSERT_TRUE(signals.Installed());
    EXPECT_FALSE(Readable(signals.Descriptor(), 0));
    // With nothing pending, Dispatch returns 0 and never calls the callback, so a null callback is
    // accepted here.
    EXPECT_EQ(signals.Dispatch(nullptr), 0);

    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(signalNumber), 0);  // the process goes on: the default would end it
    }
    EXPECT_TRUE(Readable(signals.Descriptor(), 0));
    std::vector<int> seen;
    // Three raises give three callbacks in raise order, and the return value is that same count.
    EXPECT_EQ(signals.Dispatch([&seen](int signalNumber) { seen.push_back(signalNumber); }), 3);
    EXPECT_EQ(seen, (std::vector<int>{SIGTERM, SIGINT, SIGHUP}));
    // Dispatch drains the descriptor, so a second call finds nothing.
    EXPECT_FALSE(Readable(signals.Descriptor(), 0)) << "taken";
    EXPECT_EQ(signals.Dispatch(nullptr), 0);
}

// The signal comes from a forked child, so it arrives asynchronously and not inside raise.
TEST(TerminationSignals, ASignalFromAnotherProcessWakesAPollOnTheDescriptor) {
    TerminationSignals signals;
    ASSERT_TRUE(signals.Installed());
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status whether kill succeeded, and _exit skips the test
    // framework's cleanup in the copied process.
    if (child == 0) {
        ::_exit(::kill(parent, SIGTERM) == 0 ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child first guarantees the signal has been sent before the poll, which may
    // then wait up to 10000 ms.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(Readable(signals.Descriptor(), 10000));
    int seen = 0;
    EXPECT_EQ(signals.Dispatch([&seen](int signalNumber) { seen = signalNumber; }), 1);
    EXPECT_EQ(seen, SIGTERM);
}

TEST(TerminationSignals, OneHolderAtATimeAndThePreviousHandlersComeBack) {
    // SIGHUP is set to ignored first, so that after the objects are gone the test can tell a
    // restored earlier handler from a reset to the default.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignals first;
        ASSERT_TRUE(first.Installed());
        TerminationSignals second;
        EXPECT_FALSE(second.Installed());
        // An object that failed to install reports -1 and dispatches nothing.
        EXPECT_EQ(second.Descriptor(), -1);
        EXPECT_EQ(second.Dispatch(nullptr), 0);

        ASSERT_EQ(::raise(SIGHUP), 0);
        EXPECT_EQ(first.Dispatch(nullptr), 1) << "the second object took nothing away";
    }
    struct sigaction after {};
    // Reinstalling the saved action both restores the test's starting state and returns the one in
    // place, which must be the SIG_IGN set above.
    ASSERT_EQ(::sigaction(SIGHUP, &before, &after), 0);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    ::sigaction(SIGTERM, nullptr, &after);
    // SIGTERM had no handler before this test, so the default must come back.
    EXPECT_EQ(after.sa_handler, SIG_DFL);

    TerminationSignals again;
    EXPECT_TRUE(again.Installed()) << "free once the first is gone";
}

// The thread meant to hear the signal never comes back: the watcher ends the process with 0 after
// its last words.
TEST(TerminationSignalsDeathTest, AnEndNobodyClaimsIsTakenByTheWatcher) {
    // EXPECT_EXIT runs the block in a child process. There the signal is raised, but Dispatch and
    // ClaimEnd are never called and the thread only pauses. The test passes if the child exits
    // with code 0 and its standard error matches the callback's text.
    EXPECT_EXIT(
        {
            TerminationSignals signals;
            signals.WatchForOverdueEnd(100, 5000, [] {
                std::fputs("overdue end\n", stderr);
                std::fflush(stderr);
            });
            ::kill(::getpid(), SIGTERM);
            for (;;) ::pause();
        },
        ::testing::ExitedWithCode(0), "overdue end");
}

TEST(TerminationSignals, TheEndIsClaimedOnce) {
    TerminationSignals signals;
    EXPECT_TRUE(signals.ClaimEnd());
    EXPECT_FALSE(signals.ClaimEnd());
}

// A thread that waits in a read is described by the call and the file it reads.
TEST(TerminationSignals, ABlockedCallIsNamedWithItsFile) {
    // The read end of a fresh pipe has no data, so the thread stays blocked in read until the
    // write below.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::atomic<pid_t> reader{0};
    std::thread waiting([&] {
        reader = ::gettid();
        char byte;
        (void)!::read(fds[0], &byte, 1);
    });
    while (reader == 0) std::this_thread::yield();
    std::string described;
    // The thread may not have entered read yet, so the description is asked for again until it is
    // not empty.
    while (described.empty()) {
        described = platform::DescribeBlockedCall(reader);
        std::this_thread::yield();
    }
    char target[256] = {};
    // The expected file name is whatever the kernel shows for the pipe's read descriptor.
    const std::string link = "/proc/self/fd/" + std::to_string(fds[0]);
    ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(described, std::string("read ") + target);
    (void)!::write(fds[1], "x", 1);
    waiting.join();
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
