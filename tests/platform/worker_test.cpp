/*
 * Tests FileWorker, which runs one job returning bool on another thread. Start is refused for a
 * null job or while a job runs. Wait returns the job's result, or false if no job ever ran or the
 * job threw. Done and Result can be polled without blocking.
 */
#include "platform/worker.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

using platform::FileWorker;

TEST(FileWorker, RunsTheJobAndPublishesItsResult) {
    for (const bool outcome : {true, false}) {
        FileWorker worker;
        int touched = 0;
        ASSERT_TRUE(worker.Start([&] {
            touched = 42;
            return outcome;
        }));
        // Wait returns the job's own result, and the job's side effect on touched is visible
        // afterwards.
        EXPECT_EQ(worker.Wait(), outcome);
        EXPECT_TRUE(worker.Done());
        EXPECT_EQ(worker.Result(), outcome);
        EXPECT_EQ(touched, 42);
    }
}

TEST(FileWorker, DoneStaysFalseWhileTheJobRunsAndOneJobRunsAtATime) {
    FileWorker worker;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The future is copied into the job, so the job stays blocked until release.set_value below.
    ASSERT_TRUE(worker.Start([released] {
        released.wait();
        return true;
    }));
    EXPECT_FALSE(worker.Done());
    // While the job runs, Result reads false even though the job will return true.
    EXPECT_FALSE(worker.Result());
    EXPECT_FALSE(worker.Start([] { return false; }));  // refused while busy
    release.set_value();
    while (!worker.Done()) std::this_thread::yield();
    EXPECT_TRUE(worker.Result());

    ASSERT_TRUE(worker.Start([] { return false; }));  // a finished worker takes the next job
    EXPECT_FALSE(worker.Wait());
}

TEST(FileWorker, AThrowingJobIsAFailureAndNothingStartedIsNoSuccess) {
    FileWorker worker;
    // Waiting with no job started returns false at once instead of blocking, and Done stays false.
    EXPECT_FALSE(worker.Wait());
    EXPECT_FALSE(worker.Done());
    EXPECT_FALSE(worker.Start(nullptr));
    ASSERT_TRUE(worker.Start([]() -> bool { throw std::runtime_error("disk gone"); }));
    // An exception thrown by the job is reported as false rather than passed on to the caller.
    EXPECT_FALSE(worker.Wait());
    EXPECT_TRUE(worker.Done());
}

}  // namespace
