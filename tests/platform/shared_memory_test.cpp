#include "platform/shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_guard.h"
#include "support/memory_holder.h"
#include "support/memory_recreator.h"
#include "support/unique_name.h"
#include "support/within_time.h"
#include "support/write_limit.h"

namespace {

using platform::SharedMemory;
using platform::SharedMemoryResult;
using testing_support::MemoryHolder;
using testing_support::MemoryRecreator;
using testing_support::MemoryShape;
using testing_support::UniqueName;

// A name no other test run uses; the object is removed again when the test ends.
class SharedMemoryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        SharedMemory::Remove(name_);
        for (const std::string& name : otherNames_) {
            SharedMemory::Remove(name);
        }
    }

    // One more name, removed when the test ends.
    std::string OtherName() { return otherNames_.emplace_back(UniqueName("shm")); }

    // Size of the object, -1 when there is none.
    static off_t ObjectSize(const std::string& name) {
        const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY | O_CLOEXEC, 0);
        if (fd < 0) {
            return -1;
        }
        struct stat status {};
        const off_t size = ::fstat(fd, &status) == 0 ? status.st_size : -1;
        ::close(fd);
        return size;
    }
    off_t ObjectSize() const { return ObjectSize(name_); }
    static bool ObjectExists(const std::string& name) { return ObjectSize(name) >= 0; }
    bool ObjectExists() const { return ObjectExists(name_); }

    // The object as a run that ended leaves it: sized, written, held by nobody.
    static void MakeLeftover(const std::string& name, std::size_t size, unsigned char fill) {
        const int fd =
            ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
        void* view = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        ASSERT_NE(view, MAP_FAILED);
        std::memset(view, fill, size);
        ::munmap(view, size);
        ::close(fd);
    }

    static std::string Text(const SharedMemory& memory) {
        return std::string(static_cast<const char*>(memory.View()), memory.Size());
    }

    std::string name_ = UniqueName("shm");
    std::vector<std::string> otherNames_;
};

TEST_F(SharedMemoryTest, FirstOpenCreatesZeroedMemoryAndLaterOpensShareIt) {
    SharedMemory first;
    ASSERT_EQ(first.Open(name_, 8192), SharedMemoryResult::Created);
    EXPECT_TRUE(first.Created());
    ASSERT_EQ(first.Size(), 8192u);
    auto* bytes = static_cast<unsigned char*>(first.View());
    for (std::size_t i = 0; i < first.Size(); ++i) {
        ASSERT_EQ(bytes[i], 0) << i;
    }
    std::memcpy(bytes + 100, "target data", 12);

    SharedMemory second;
    ASSERT_EQ(second.Open(name_, 4096), SharedMemoryResult::Opened);
    EXPECT_FALSE(second.Created());
    EXPECT_NE(second.View(), first.View());
    EXPECT_STREQ(static_cast<char*>(second.View()) + 100, "target data");

    // The two views are one memory: a write through one is seen through the other.
    static_cast<char*>(second.View())[0] = 'X';
    EXPECT_EQ(bytes[0], 'X');
}

TEST_F(SharedMemoryTest, CloseRemovesTheObjectOnlyWhenThisProcessHoldsItNoMore) {
    SharedMemory first;
    ASSERT_EQ(first.Open(name_, 4096), SharedMemoryResult::Created);
    static_cast<char*>(first.View())[10] = 42;
    {
        SharedMemory second;
        ASSERT_EQ(second.Open(name_, 4096), SharedMemoryResult::Opened);
        second.Close();
        EXPECT_FALSE(second.IsOpen());
        EXPECT_EQ(second.View(), nullptr);
    }
    EXPECT_TRUE(ObjectExists()) << "the first view still holds it";

    // A bare descriptor of this process holds it as well.
    const int fd = ::shm_open(("/" + name_).c_str(), O_RDONLY | O_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    first.Close();
    EXPECT_TRUE(ObjectExists());
    ::close(fd);

    // With no holder left the object is a leftover: the next open makes it afresh.
    ASSERT_EQ(first.Open(name_, 4096), SharedMemoryResult::Created);
    EXPECT_EQ(static_cast<char*>(first.View())[10], 0);
    first.Close();
    EXPECT_FALSE(ObjectExists());

    ASSERT_EQ(first.Open(name_, 4096), SharedMemoryResult::Created);
    EXPECT_TRUE(SharedMemory::Remove(name_)) << "removes even a held object";
    EXPECT_FALSE(SharedMemory::Remove(name_));
}

TEST_F(SharedMemoryTest, ALeftoverNobodyHoldsIsMadeAfreshAtTheWantedSize) {
    struct Case {
        const char* name;
        std::size_t leftoverSize;
        std::size_t wantedSize;
    };
    const Case cases[] = {
        {"grown definition", 4096, 8192},
        {"same size, old bytes", 8192, 8192},
        {"shrunk definition", 16384, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLeftover(name_, c.leftoverSize, 0x77);
        SharedMemory memory;
        ASSERT_EQ(memory.Open(name_, c.wantedSize), SharedMemoryResult::Created);
        EXPECT_TRUE(memory.Created());
        EXPECT_EQ(ObjectSize(), static_cast<off_t>(c.wantedSize));
        const auto* bytes = static_cast<const char*>(memory.View());
        EXPECT_EQ(std::string(bytes, c.wantedSize), std::string(c.wantedSize, '\0'));
        memory.Close();
        EXPECT_FALSE(ObjectExists());
    }
}

TEST_F(SharedMemoryTest, AnotherProcessHoldingTheMemoryKeepsItAndItsBytesAcrossTheClose) {
    for (MemoryHolder::HoldBy how :
         {MemoryHolder::HoldBy::Descriptor, MemoryHolder::HoldBy::Mapping}) {
        SCOPED_TRACE(how == MemoryHolder::HoldBy::Descriptor ? "descriptor" : "mapping");
        MemoryHolder target;
        SharedMemory console;
        ASSERT_EQ(console.Open(name_, 4096), SharedMemoryResult::Created);
        std::memcpy(console.View(), "run data", 9);
        ASSERT_TRUE(target.Hold(name_, how));

        console.Close();
        ASSERT_TRUE(ObjectExists());
        ASSERT_EQ(console.Open(name_, 4096), SharedMemoryResult::Opened);
        EXPECT_STREQ(static_cast<char*>(console.View()), "run data");
        console.Close();

        // The target ended after the console: the object stays behind as a leftover and the
        // next start makes it afresh.
        target.Release();
        ASSERT_TRUE(ObjectExists());
        ASSERT_EQ(console.Open(name_, 4096), SharedMemoryResult::Created);
        EXPECT_EQ(static_cast<char*>(console.View())[0], 0);
        console.Close();
    }
}

TEST_F(SharedMemoryTest, MemoryARunningTargetMadeFirstKeepsItsBytes) {
    for (MemoryHolder::HoldBy how :
         {MemoryHolder::HoldBy::Descriptor, MemoryHolder::HoldBy::Mapping}) {
        SCOPED_TRACE(how == MemoryHolder::HoldBy::Descriptor ? "descriptor" : "mapping");
        MemoryHolder target;
        ASSERT_TRUE(target.Hold(name_, how, 8192, 0x5A));
        {
            SharedMemory console;
            ASSERT_EQ(console.Open(name_, 8192), SharedMemoryResult::Opened);
            EXPECT_FALSE(console.Created());
            EXPECT_EQ(std::string(static_cast<char*>(console.View()), 8192),
                      std::string(8192, 0x5A));
            SharedMemory larger;
            EXPECT_EQ(larger.Open(name_, 16384), SharedMemoryResult::TooSmall)
                << "a held object is never resized";
        }
        EXPECT_TRUE(ObjectExists());
        target.Release();
        SharedMemory::Remove(name_);
    }
}

TEST_F(SharedMemoryTest, ABatchLooksOnceYetNeverTakesAHeldMemoryForALeftover) {
    const std::string late = OtherName();
    const std::string leftover = OtherName();
    MemoryHolder early;
    MemoryHolder lateTarget;
    ASSERT_TRUE(early.Hold(name_, MemoryHolder::HoldBy::Mapping, 4096, 0x11));
    MakeLeftover(leftover, 4096, 0x33);
    {
        platform::SharedMemoryBatch batch;
        SharedMemory first;
        ASSERT_EQ(first.Open(name_, 4096), SharedMemoryResult::Opened);
        EXPECT_EQ(Text(first), std::string(4096, 0x11));

        // Made after the batch's look at the holders.
        ASSERT_TRUE(lateTarget.Hold(late, MemoryHolder::HoldBy::Descriptor, 4096, 0x22));
        SharedMemory second;
        ASSERT_EQ(second.Open(late, 4096), SharedMemoryResult::Opened);
        EXPECT_EQ(Text(second), std::string(4096, 0x22));

        SharedMemory third;
        ASSERT_EQ(third.Open(leftover, 4096), SharedMemoryResult::Created);
        EXPECT_EQ(Text(third), std::string(4096, 0));

        platform::SharedMemoryBatch inner;  // changes nothing
        first.Close();
        second.Close();
        third.Close();
    }
    EXPECT_TRUE(ObjectExists(name_));
    EXPECT_TRUE(ObjectExists(late));
    EXPECT_FALSE(ObjectExists(leftover));
}

TEST_F(SharedMemoryTest, RefusesAnExistingObjectSmallerThanTheSize) {
    SharedMemory small;
    ASSERT_EQ(small.Open(name_, 4096), SharedMemoryResult::Created);
    SharedMemory large;
    EXPECT_EQ(large.Open(name_, 8192), SharedMemoryResult::TooSmall);
    EXPECT_FALSE(large.IsOpen());
    EXPECT_EQ(large.View(), nullptr);
}

TEST_F(SharedMemoryTest, RefusesBadArgumentsAndASecondOpen) {
    SharedMemory memory;
    EXPECT_EQ(memory.Open(name_, 0), SharedMemoryResult::InvalidSize);
    EXPECT_EQ(memory.Open("", 4096), SharedMemoryResult::InvalidName);
    EXPECT_EQ(memory.Open("Global\\", 4096), SharedMemoryResult::InvalidName);
    EXPECT_EQ(memory.Open("a/b", 4096), SharedMemoryResult::InvalidName);
    EXPECT_EQ(memory.Open(std::string(300, 'n'), 4096), SharedMemoryResult::InvalidName);
    EXPECT_FALSE(memory.IsOpen());

    ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Created);
    void* view = memory.View();
    EXPECT_EQ(memory.Open(name_, 4096), SharedMemoryResult::AlreadyOpen);
    EXPECT_EQ(memory.View(), view);
}

TEST_F(SharedMemoryTest, NamespacePrefixesNameTheSameObject) {
    SharedMemory plain;
    ASSERT_EQ(plain.Open(name_, 4096), SharedMemoryResult::Created);
    for (std::string prefix : {"Global\\", "Local\\"}) {
        SharedMemory prefixed;
        EXPECT_EQ(prefixed.Open(prefix + name_, 4096), SharedMemoryResult::Opened) << prefix;
    }
    EXPECT_EQ(platform::KernelObjectName("Global\\" + name_), name_);
    EXPECT_EQ(platform::KernelObjectName("global\\x"), "global\\x");
}

TEST_F(SharedMemoryTest, Cp932NameBecomesAUtf8ObjectName) {
    // "共有" in CP932; the target system opens the UTF-8 name.
    const std::string cp932Name = name_ + "\x8b\xa4\x97\x4c";
    const std::string utf8Name = name_ + "\xe5\x85\xb1\xe6\x9c\x89";
    EXPECT_EQ(platform::KernelObjectName(cp932Name), utf8Name);
    SharedMemory memory;
    ASSERT_EQ(memory.Open(cp932Name, 4096), SharedMemoryResult::Created);
    int fd = ::shm_open(("/" + utf8Name).c_str(), O_RDONLY, 0);
    EXPECT_GE(fd, 0);
    if (fd >= 0) {
        ::close(fd);
    }
    EXPECT_TRUE(SharedMemory::Remove(cp932Name));
}

TEST_F(SharedMemoryTest, MapsAtThePreferredAddressOrFailsWhenItIsTaken) {
    const std::size_t size = 2 * 4096;
    // Find a free range, keep it reserved, and ask for exactly that range.
    void* reserved =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    static_cast<char*>(reserved)[0] = 'R';
    const auto address = reinterpret_cast<std::uintptr_t>(reserved);

    SharedMemory memory;
    EXPECT_EQ(memory.Open(name_, size, address), SharedMemoryResult::AddressTaken);
    EXPECT_FALSE(memory.IsOpen());
    // The reservation must be untouched: nothing was mapped over it.
    EXPECT_EQ(static_cast<char*>(reserved)[0], 'R');
    EXPECT_FALSE(ObjectExists()) << "the memory created for the failed view is removed again";

    // A memory someone holds stays when this process cannot map it.
    SharedMemory holder;
    ASSERT_EQ(holder.Open(name_, size), SharedMemoryResult::Created);
    EXPECT_EQ(memory.Open(name_, size, address), SharedMemoryResult::AddressTaken);
    EXPECT_TRUE(ObjectExists());

    ASSERT_EQ(::munmap(reserved, size), 0);
    EXPECT_EQ(memory.Open(name_, size, address), SharedMemoryResult::Opened);
    EXPECT_EQ(memory.View(), reserved);
}

// Resident shared-memory pages of this process, in KiB, from /proc/self/status.
long ResidentSharedKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssShmem:", 0) == 0) return std::strtol(line.c_str() + 9, nullptr, 10);
    }
    return -1;
}

TEST_F(SharedMemoryTest, ACreatedMemoryIsReservedYetNoneOfItsPagesIsMadeResident) {
    constexpr std::size_t kSize = 8u << 20;
    const long before = ResidentSharedKiB();
    ASSERT_GE(before, 0);
    SharedMemory memory;
    ASSERT_EQ(memory.Open(name_, kSize), SharedMemoryResult::Created);
    // Locked as they are touched, not all at once.
    EXPECT_LT(ResidentSharedKiB() - before, static_cast<long>(kSize / 1024 / 2));
    // The file system holds the pages already: the object has its blocks.
    const int fd = ::shm_open(("/" + name_).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0);
    struct stat status {};
    ASSERT_EQ(::fstat(fd, &status), 0);
    ::close(fd);
    EXPECT_GE(static_cast<std::uint64_t>(status.st_blocks) * 512, kSize);
}

// Creating a memory on a file system without room for it fails at once, and leaves no object.
// The test needs a small file system of its own at /dev/shm: a child process mounts one in a
// mount namespace of its own, which takes the rights of an administrator.
TEST_F(SharedMemoryTest, CreatingAMemoryOnAFullFileSystemFails) {
    enum Exit { kPassed = 0, kNoNamespace = 77, kWrongResult = 1, kWrongError = 2, kLeftOver = 3 };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "size=64k") != 0) {
            ::_exit(kNoNamespace);
        }
        SharedMemory fits;
        if (fits.Open(name_ + "_fits", 32768) != SharedMemoryResult::Created) {
            ::_exit(kWrongResult);
        }
        // 32 KiB of the 64 are reserved: 48 KiB cannot be had any more.
        SharedMemory tooLarge;
        if (tooLarge.Open(name_, 49152) != SharedMemoryResult::Failed) ::_exit(kWrongResult);
        if (errno != ENOSPC) ::_exit(kWrongError);
        ::_exit(ObjectExists(name_) ? kLeftOver : kPassed);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoNamespace) {
        GTEST_SKIP() << "no mount namespace with a small file system at /dev/shm here";
    }
    EXPECT_EQ(WEXITSTATUS(status), kPassed);
}

// Whatever this process may do under a file-size limit, a memory it creates that cannot be sized
// is removed again and the failure is the limit's (the console ignores SIGXFSZ, as WriteLimit
// does).
TEST_F(SharedMemoryTest, AMemoryPastTheFileSizeLimitIsRemovedAgain) {
    for (const bool inBatch : {false, true}) {
        SCOPED_TRACE(inBatch ? "in a batch" : "alone");
        {
            std::optional<platform::SharedMemoryBatch> batch;
            if (inBatch) batch.emplace();
            const testing_support::WriteLimit limit(16384);
            SharedMemory memory;
            EXPECT_EQ(memory.Open(name_, 65536), SharedMemoryResult::Failed);
            EXPECT_EQ(errno, EFBIG);
            EXPECT_FALSE(memory.IsOpen());
        }
        EXPECT_FALSE(ObjectExists()) << "a memory that was never sized is left behind";
    }
}

// ---- Another user's object under a memory's name ---------------------------------------

constexpr uid_t kOtherUser = 65534;

// Owner, mode and bytes of the object under a name; nothing when there is none.
struct ObjectState {
    uid_t owner = 0;
    mode_t mode = 0;
    std::string bytes;
    bool operator==(const ObjectState&) const = default;
};

std::optional<ObjectState> StateOf(const std::string& name) {
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::optional<ObjectState> state;
    if (::fstat(fd, &status) == 0) {
        std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
        if (::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
            state = ObjectState{status.st_uid, status.st_mode & 07777, std::move(bytes)};
        }
    }
    ::close(fd);
    return state;
}

// Hands the object under the name to another user, as if that user had made it.
bool GiveAway(const std::string& name) {
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool given = ::fchown(fd, kOtherUser, kOtherUser) == 0;
    ::close(fd);
    return given;
}

// The sticky bit of /dev/shm keeps ordinary users from another's object, not an administrator:
// the object another user left under the name, held by nobody, is used as it is and stays.
TEST_F(SharedMemoryTest, AnotherUsersLeftoverIsUsedAsItIsAndStaysTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "only an administrator may open another user's object";
    struct Case {
        const char* name;
        std::size_t wanted;
        bool inBatch;
        SharedMemoryResult result;
    };
    const Case cases[] = {
        {"as large as wanted", 8192, false, SharedMemoryResult::Opened},
        {"larger than wanted", 4096, false, SharedMemoryResult::Opened},
        {"as large, in a batch", 8192, true, SharedMemoryResult::Opened},
        {"smaller than wanted", 16384, false, SharedMemoryResult::TooSmall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLeftover(name_, 8192, 0x6B);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(GiveAway(name_));
        const std::optional<ObjectState> before = StateOf(name_);
        ASSERT_TRUE(before);
        {
            std::optional<platform::SharedMemoryBatch> batch;
            if (c.inBatch) batch.emplace();
            SharedMemory memory;
            ASSERT_EQ(memory.Open(name_, c.wanted), c.result);
            if (memory.IsOpen()) {
                EXPECT_FALSE(memory.Created());
                EXPECT_TRUE(Text(memory) == std::string(c.wanted, 0x6B)) << "not their bytes";
            }
            memory.Close();
        }
        EXPECT_TRUE(StateOf(name_) == before) << "their object was removed or changed";
        SharedMemory::Remove(name_);
    }

    // A user who may not open it fails to attach, and leaves it as it was.
    MakeLeftover(name_, 8192, 0x6B);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(GiveAway(name_));
    const std::optional<ObjectState> before = StateOf(name_);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const uid_t user = kOtherUser - 1;
        if (::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0) ::_exit(2);
        SharedMemory memory;
        const bool failed = memory.Open(name_, 8192) == SharedMemoryResult::Failed;
        ::_exit(failed && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(StateOf(name_) == before) << "their object was removed or changed";
}

// At its end this process removes only an object of its own user: not one another user made
// anew under the name that the view followed, nor one it made and that was given away since.
TEST_F(SharedMemoryTest, ClosingLeavesAnObjectAnotherUserOwns) {
    if (::geteuid() != 0) GTEST_SKIP() << "only an administrator may close another user's object";
    for (const bool followed : {true, false}) {
        SCOPED_TRACE(followed ? "made anew by another user and followed" : "made here, given away");
        MemoryRecreator target(name_);
        SharedMemory memory;
        ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Created);
        std::memset(memory.View(), 0x21, 4096);
        if (followed) {
            ASSERT_TRUE(target.Recreate({4096, 0x4D}));
            ASSERT_TRUE(GiveAway(name_));
            ASSERT_TRUE(memory.Follow());
        } else {
            ASSERT_TRUE(GiveAway(name_));
        }
        target.Release();
        const std::optional<ObjectState> before = StateOf(name_);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->owner, kOtherUser);
        memory.Close();
        EXPECT_TRUE(StateOf(name_) == before) << "their object was removed or changed";
        SharedMemory::Remove(name_);
    }
}

// ---- A target that removes the memory and makes it anew ------------------------------

// The byte at `offset` of the object the name denotes, -1 when there is none or it is shorter.
int ObjectByte(const std::string& name, off_t offset) {
    const int fd = ::shm_open(("/" + name).c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return -1;
    unsigned char byte = 0;
    const bool read = ::pread(fd, &byte, 1, offset) == 1;
    ::close(fd);
    return read ? byte : -1;
}

// How many of the view's bytes lie in the object it maps now.
std::uint64_t UsableSize(const SharedMemory& memory) {
    return platform::MemoryWatch(memory.View()).Usable(memory.View(), memory.Size());
}

TEST_F(SharedMemoryTest, AViewFollowsTheObjectItsNameDenotesAtTheSameAddress) {
    MemoryRecreator target(name_);
    SharedMemory memory;
    ASSERT_EQ(memory.Open(name_, 8192), SharedMemoryResult::Created);
    auto* const view = static_cast<unsigned char*>(memory.View());
    std::memset(view, 0x11, 8192);
    EXPECT_FALSE(memory.Follow()) << "the name still denotes the object held";

    // Smaller: its bytes show, its end bounds the view, writes reach it.
    ASSERT_TRUE(target.Recreate({4096, 0xA5}));
    EXPECT_EQ(view[0], 0x11) << "nothing changes before the view looks at its name";
    EXPECT_TRUE(memory.Follow());
    ASSERT_EQ(memory.View(), view);
    EXPECT_EQ(view[0], 0xA5);
    EXPECT_EQ(view[4095], 0xA5);
    EXPECT_EQ(UsableSize(memory), 4096u);
    view[10] = 0x42;
    EXPECT_EQ(ObjectByte(name_, 10), 0x42);

    // Larger, found by an address inside the view: the view's size of it shows.
    ASSERT_TRUE(target.Recreate({16384, 0x5C}));
    platform::FollowRecreatedMemory(view + 5000);
    EXPECT_EQ(view[0], 0x5C);
    EXPECT_EQ(view[8191], 0x5C);
    EXPECT_EQ(UsableSize(memory), 8192u);

    // With no object under the name the view keeps the one it holds, bytes and all.
    ASSERT_TRUE(target.Remove());
    EXPECT_FALSE(memory.Follow());
    platform::FollowRecreatedMemory(view);
    view[1] = 0x77;
    EXPECT_EQ(view[0], 0x5C);
    EXPECT_EQ(view[1], 0x77);
    EXPECT_EQ(UsableSize(memory), 8192u);

    // Memory no view holds is left alone.
    unsigned char buffer[4] = {1, 2, 3, 4};
    platform::FollowRecreatedMemory(buffer);
    platform::FollowRecreatedMemory(nullptr);
    EXPECT_EQ(buffer[0], 1);
}

TEST_F(SharedMemoryTest, ClosingAFollowedViewRemovesTheObjectItHoldsAndNoOther) {
    {
        // A newer object the view has not followed yet belongs to the target alone.
        MemoryRecreator target(name_);
        SharedMemory memory;
        ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Created);
        ASSERT_TRUE(target.Recreate({4096, 1}));
        ASSERT_TRUE(memory.Follow());
        ASSERT_TRUE(target.Recreate({4096, 2}));
        target.Release();
        memory.Close();
        EXPECT_EQ(ObjectByte(name_, 0), 2);
        SharedMemory::Remove(name_);
    }
    {
        // The followed object, once its maker let go, is held by this process alone.
        MemoryRecreator target(name_);
        SharedMemory memory;
        ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Created);
        ASSERT_TRUE(target.Recreate({4096, 3}));
        ASSERT_TRUE(memory.Follow());
        target.Release();
        EXPECT_EQ(ObjectByte(name_, 0), 3);
        memory.Close();
        EXPECT_FALSE(ObjectExists());
    }
}

TEST_F(SharedMemoryTest, ATargetRecreatingTheMemoryInATightLoopNeverEndsTheProcess) {
    constexpr std::size_t kSize = 8192;
    SharedMemory memory;
    ASSERT_EQ(memory.Open(name_, kSize), SharedMemoryResult::Created);
    auto* const view = static_cast<unsigned char*>(memory.View());
    const std::vector<MemoryShape> shapes = {{4096, 0x41}, {kSize, 0x42}, {12288, 0x43}, {1, 0x44}};
    int followed = 0;
    {
        testing_support::MemoryRecreatorLoop target(name_, shapes);
        ASSERT_TRUE(target.Running());
        // Until the view has followed often enough or the time is up: on a loaded machine (or
        // under a sanitizer) the child may get few turns, and one follow already shows the way.
        const auto now = [] {
            timespec time{};
            ::clock_gettime(CLOCK_MONOTONIC, &time);
            return time.tv_sec;
        };
        const time_t end = now() + 5;
        while (followed < 200 && now() < end) {
            if (memory.Follow()) ++followed;
            const platform::MemoryWatch watch(view);
            const std::uint64_t usable = watch.Usable(view, kSize);
            for (std::uint64_t i = 0; i < usable; i += 512) {
                const unsigned char byte = view[i];
                // What a maker wrote, a byte of this loop, or the zeros of an object not filled
                // yet (or of a cut).
                ASSERT_TRUE(byte == 0 || (byte >= 0x41 && byte <= 0x44) || byte == 0x99) << byte;
            }
            if (usable > 0) view[0] = 0x99;
        }
        target.Stop();
    }
    EXPECT_GE(followed, 1);
    memory.Follow();
    EXPECT_EQ(memory.View(), view);
    // The loop may have ended between removing the name and making it anew.
    if (ObjectExists() && UsableSize(memory) > 0) {
        view[0] = 0x5A;
        EXPECT_EQ(ObjectByte(name_, 0), 0x5A) << "after the storm the view maps the named object";
    }
}

// What the name-loss listener of the test below was told.
struct ToldLosses {
    const void* view = nullptr;
    std::vector<std::pair<std::string, platform::NameLoss>> told;
};
ToldLosses toldLosses;

// A loss is told once until the name denotes a usable object again. The listener may reach the
// memory itself, as a box it shows lets the next tick do (in a child with an alarm: a listener
// told under a lock would wait for ever).
TEST_F(SharedMemoryTest, ALostNameIsToldOnceAndTheListenerMayReachTheMemory) {
    MemoryRecreator target(name_);
    SharedMemory memory;
    ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Created);
    toldLosses = {memory.View(), {}};
    platform::SetNameLossListener([](const std::string& name, platform::NameLoss loss) {
        toldLosses.told.emplace_back(name, loss);
        platform::FollowRecreatedMemory(toldLosses.view);
    });
    ASSERT_TRUE(target.Recreate({4096, 1}));
    ASSERT_TRUE(target.Remove());
    EXPECT_TRUE(testing_support::ReturnsTrueWithin(5, [&] {
        platform::FollowRecreatedMemory(memory.View());
        const platform::MemoryWatch watch(memory.View());
        memory.Follow();
        return toldLosses.told.size() == 1 && toldLosses.told[0].first == name_ &&
               toldLosses.told[0].second == platform::NameLoss::Removed;
    }));
    // Made anew and lost again: a second loss.
    ASSERT_TRUE(target.Recreate({4096, 2}));
    EXPECT_TRUE(memory.Follow());
    ASSERT_TRUE(target.Remove());
    EXPECT_FALSE(memory.Follow());
    EXPECT_FALSE(memory.Follow());
    // The first loss was told in the child; this one is told here, once.
    ASSERT_EQ(toldLosses.told.size(), 1u);
    EXPECT_EQ(toldLosses.told[0].second, platform::NameLoss::Removed);
    platform::SetNameLossListener(nullptr);
}

// What anyone may put in /dev/shm under a memory's name.
enum class Planted { FifoBeingRead, FifoNobodyOpens, Folder, Socket, LinkToAMemory };

const Planted kPlanted[] = {Planted::FifoBeingRead, Planted::FifoNobodyOpens, Planted::Folder,
                            Planted::Socket, Planted::LinkToAMemory};

// Puts the thing at /dev/shm/<name> and keeps what it needs (a reader of the FIFO, the socket)
// until it ends; then removes it.
class PlantedThing {
  public:
    PlantedThing(Planted kind, const std::string& name, const std::string& linkTarget)
        : kind_(kind), path_("/dev/shm/" + name) {
        switch (kind) {
            case Planted::FifoBeingRead:
            case Planted::FifoNobodyOpens:
                made_ = ::mkfifo(path_.c_str(), 0600) == 0;
                // Another process (this one, to the child that meets it) reads it; nobody writes.
                if (made_ && kind == Planted::FifoBeingRead) {
                    held_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                    made_ = held_ >= 0;
                }
                break;
            case Planted::Folder:
                made_ = ::mkdir(path_.c_str(), 0700) == 0;
                break;
            case Planted::Socket: {
                held_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
                made_ = held_ >= 0 &&
                        ::bind(held_, reinterpret_cast<const sockaddr*>(&address),
                               sizeof address) == 0 &&
                        ::listen(held_, 1) == 0;
                break;
            }
            case Planted::LinkToAMemory:
                made_ = ::symlink(("/dev/shm/" + linkTarget).c_str(), path_.c_str()) == 0;
                break;
        }
    }
    ~PlantedThing() {
        if (held_ >= 0) ::close(held_);
        if (kind_ == Planted::Folder) {
            ::rmdir(path_.c_str());
        } else {
            ::unlink(path_.c_str());
        }
    }
    PlantedThing(const PlantedThing&) = delete;
    PlantedThing& operator=(const PlantedThing&) = delete;

    bool Made() const { return made_; }
    // True while the thing itself, not a memory, is at its place.
    bool StillThere() const {
        struct stat status {};
        if (::lstat(path_.c_str(), &status) != 0) return false;
        switch (kind_) {
            case Planted::FifoBeingRead:
            case Planted::FifoNobodyOpens:
                return S_ISFIFO(status.st_mode);
            case Planted::Folder:
                return S_ISDIR(status.st_mode);
            case Planted::Socket:
                return S_ISSOCK(status.st_mode);
            case Planted::LinkToAMemory:
                return S_ISLNK(status.st_mode);
        }
        return false;
    }

  private:
    Planted kind_;
    std::string path_;
    int held_ = -1;
    bool made_ = false;
};

std::string Describe(Planted kind) {
    const char* const names[] = {"a FIFO another process reads", "a FIFO nobody opens", "a folder",
                                 "a socket", "a link to a memory"};
    return names[static_cast<int>(kind)];
}

// Anyone may put a file in /dev/shm under a memory's name. Whatever it is, opening, following
// and closing never wait on it, never take it for a memory and never remove it (each step runs
// in a child with an alarm, so a wait fails the test instead of hanging it); a linked memory is
// left as it was.
TEST_F(SharedMemoryTest, NothingButAMemoryUnderTheNameIsWaitedOnUsedOrRemoved) {
    const std::string linked = OtherName();
    MakeLeftover(linked, 4096, 0x3C);
    if (HasFatalFailure()) return;
    for (const Planted kind : kPlanted) {
        SCOPED_TRACE(Describe(kind));
        {
            // At the start.
            PlantedThing thing(kind, name_, linked);
            ASSERT_TRUE(thing.Made());
            EXPECT_TRUE(testing_support::ReturnsTrueWithin(5, [&] {
                SharedMemory memory;
                return memory.Open(name_, 4096) == SharedMemoryResult::NotSharedMemory &&
                       !memory.IsOpen() && !platform::SharedMemoryObjectSize(name_);
            }));
            EXPECT_TRUE(thing.StillThere());
        }
        SharedMemory memory;
        ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Created);
        auto* const view = static_cast<unsigned char*>(memory.View());
        view[7] = 0x61;
        ASSERT_TRUE(SharedMemory::Remove(name_));
        PlantedThing thing(kind, name_, linked);
        ASSERT_TRUE(thing.Made());
        // While running: the view keeps the object it holds.
        EXPECT_TRUE(testing_support::ReturnsTrueWithin(5, [&] {
            const bool followed = memory.Follow();
            const platform::MemoryWatch watch(view);
            return !followed && view[7] == 0x61 && watch.Usable(view, 4096) == 4096;
        }));
        // At the end, alone and in a batch as the console closes all its memories.
        EXPECT_TRUE(testing_support::ReturnsTrueWithin(5, [&] {
            memory.Close();
            return true;
        }));
        EXPECT_TRUE(testing_support::ReturnsTrueWithin(5, [&] {
            const platform::SharedMemoryBatch batch;
            memory.Close();
            return true;
        }));
        EXPECT_TRUE(thing.StillThere());
        EXPECT_EQ(ObjectSize(linked), 4096) << "the linked memory was removed or changed";
        memory.Close();
        EXPECT_TRUE(thing.StillThere());
    }
    EXPECT_EQ(ObjectByte(linked, 0), 0x3C);
}

}  // namespace
