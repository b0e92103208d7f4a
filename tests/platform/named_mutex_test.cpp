#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/unique_name.h"
#include "support/within_time.h"

namespace {

using platform::NamedMutex;

class NamedMutexTest : public ::testing::Test {
  protected:
    void TearDown() override { NamedMutex::Remove(name_); }

    std::string name_ = testing_support::UniqueName("mutex");
};

TEST_F(NamedMutexTest, LivesInAPrivateFileUnderDevShm) {
    EXPECT_EQ(NamedMutex::FilePath("Local\\" + name_), "/dev/shm/" + name_ + ".mutex");
    EXPECT_EQ(NamedMutex::FilePath("a/b"), "");
    NamedMutex mutex;
    ASSERT_TRUE(mutex.Open(name_));
    struct stat status {};
    ASSERT_EQ(::stat(NamedMutex::FilePath(name_).c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(mutex.Open(name_)) << "an open object is not opened twice";

    // After a failed Open, every operation on the object fails instead of acting on nothing.
    NamedMutex invalid;
    EXPECT_FALSE(invalid.Open("a/b"));
    EXPECT_FALSE(invalid.Wait());
    EXPECT_FALSE(invalid.TryLock());
    EXPECT_FALSE(invalid.Release());
}

TEST_F(NamedMutexTest, HoldersOfOneNameExcludeEachOther) {
    NamedMutex first;
    NamedMutex second;
    ASSERT_TRUE(first.Open(name_));
    ASSERT_TRUE(second.Open("Global\\" + name_));

    ASSERT_TRUE(first.Wait());
    EXPECT_FALSE(second.TryLock());
    ASSERT_TRUE(first.Release());
    EXPECT_TRUE(second.TryLock());
    // The lock belongs to the object, not the process: first is refused while second holds it,
    // though both live in this process.
    EXPECT_FALSE(first.TryLock());

    second.Close();
    EXPECT_FALSE(second.IsOpen());
    EXPECT_TRUE(first.TryLock()) << "closing released the mutex";
}

TEST_F(NamedMutexTest, AHolderThatIsKilledDoesNotBlockOthers) {
    // The child writes 'y' only after Wait returns, so the parent tests only once the lock is
    // really held.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        NamedMutex mutex;
        char held = (mutex.Open(name_) && mutex.Wait()) ? 'y' : 'n';
        if (::write(ready[1], &held, 1) != 1) {
            ::_exit(1);
        }
        for (;;) {
            ::pause();  // holds the mutex until killed
        }
    }
    ::close(ready[1]);
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(held, 'y');

    NamedMutex mutex;
    ASSERT_TRUE(mutex.Open(name_));
    EXPECT_FALSE(mutex.TryLock()) << "the child holds it";

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    // waitpid returns only after the child has ended, so the lock is tried after its death.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_TRUE(mutex.TryLock()) << "the kernel released the dead holder's lock";
    EXPECT_TRUE(mutex.Release());
    // The mutex is free after Release, so Wait returns at once.
    EXPECT_TRUE(mutex.Wait());
}

// A FIFO or a folder in the mutex file's place is refused at once (in a child with an alarm, so
// a wait fails the test) and left where it is.
TEST_F(NamedMutexTest, AFifoOrAFolderInItsPlaceIsRefusedWithoutAWait) {
    const std::string path = NamedMutex::FilePath(name_);
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        ASSERT_EQ(fifo ? ::mkfifo(path.c_str(), 0600) : ::mkdir(path.c_str(), 0700), 0);
        // An Open that waited on the FIFO would outlast the limit of 5 and fail here.
        EXPECT_TRUE(testing_support::ReturnsTrueWithin(5, [this] {
            NamedMutex mutex;
            return !mutex.Open(name_) && !mutex.IsOpen();
        }));
        struct stat status {};
        // lstat shows what sits at the path itself, confirming it was not replaced or followed.
        ASSERT_EQ(::lstat(path.c_str(), &status), 0);
        EXPECT_TRUE(fifo ? S_ISFIFO(status.st_mode) : S_ISDIR(status.st_mode));
        if (fifo) {
            ::unlink(path.c_str());
        } else {
            ::rmdir(path.c_str());
        }
    }
}

}  // namespace
