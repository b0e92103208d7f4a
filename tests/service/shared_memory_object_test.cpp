/*
 * Checks CSharedMem_Class, which opens a named shared memory and a named mutex and copies bytes
 * into and out of its view only when the whole range lies inside it. Each test uses names made by
 * UniqueName, and TearDown removes both kernel objects. The cases cover creating versus attaching,
 * refusing memory that is too small, the open and closed state, default and cut names, the
 * preferred address, range checks for the plain and locked copies, the read-only switch, release
 * of the mutex, memory that is made anew under the same name, and the debug-log line written when
 * the name is lost.
 */
#include "service/shared_memory_object.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "support/file_bytes.h"
#include "support/memory_recreator.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace {

using platform::NamedMutex;
using platform::SharedMemory;
using testing_support::UniqueName;

class SharedMemObjectTest : public ::testing::Test {
  protected:
    // Runs even after a failed test, so no shared memory or mutex stays behind in the system.
    void TearDown() override {
        SharedMemory::Remove(mapping_);
        NamedMutex::Remove(mutex_);
    }

    static char* Bytes(void* view) { return static_cast<char*>(view); }

    const std::string mapping_ = UniqueName("shm");
    const std::string mutex_ = UniqueName("mtx");
};

// The first object finds no memory, so it creates it zero-filled and reports IsCreator 1. ViewEnd
// - ViewBase equals the requested size. The second object attaches, reports IsCreator 0 and sees
// the bytes the first one wrote.
TEST_F(SharedMemObjectTest, FirstObjectCreatesZeroedMemoryAndSecondAttachesToIt) {
    CSharedMem_Class first(mapping_, mutex_, 4096);
    char* view = Bytes(first.Open(0, 0, 1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(first.IsCreator(), 1);
    EXPECT_EQ(first.IsOpen, 1);
    EXPECT_EQ(static_cast<char*>(first.ViewEnd) - view, 4096);
    EXPECT_EQ(std::vector<char>(view, view + 4096), std::vector<char>(4096, 0));
    std::strcpy(view + 10, "console");

    CSharedMem_Class second(mapping_, mutex_, 4096);
    char* other = Bytes(second.Open(2, 0, 1));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(second.IsCreator(), 0);
    EXPECT_STREQ(other + 10, "console");
}

// Memory created beforehand by another party is attached as it is. Its contents are not zeroed.
TEST_F(SharedMemObjectTest, MemoryTheTargetMadeFirstKeepsItsContents) {
    SharedMemory target;
    ASSERT_EQ(target.Open(mapping_, 8192), platform::SharedMemoryResult::Created);
    std::memset(target.View(), 0x5A, 8192);

    CSharedMem_Class object(mapping_, mutex_, 8192);
    char* view = Bytes(object.Open(0, 0, 1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object.IsCreator(), 0);
    EXPECT_EQ(std::vector<char>(view, view + 8192), std::vector<char>(8192, 0x5A));
}

// The memory exists with 4096 bytes while the object wants 8192, so Open fails with TooSmall.
// Nothing stays open: Close and Read both return -1 and ViewBase stays null.
TEST_F(SharedMemObjectTest, ExistingMemorySmallerThanTheSizeIsRefusedAndLeavesNothingOpen) {
    SharedMemory target;
    ASSERT_EQ(target.Open(mapping_, 4096), platform::SharedMemoryResult::Created);

    CSharedMem_Class object(mapping_, mutex_, 8192);
    EXPECT_EQ(object.Open(0, 0, 1), nullptr);
    EXPECT_EQ(object.LastMapResult(), platform::SharedMemoryResult::TooSmall);
    EXPECT_EQ(object.IsOpen, 0);
    EXPECT_EQ(object.ViewBase, nullptr);
    EXPECT_EQ(object.Close(), -1);
    char byte = 0;
    EXPECT_EQ(object.Read(&byte, target.View(), 1), -1);
}

// Close before any Open fails, and a size of 0 cannot be opened. A second Open while the object is
// open returns null but leaves the object open.
TEST_F(SharedMemObjectTest, OpenAndCloseFollowTheObjectsState) {
    CSharedMem_Class never(mapping_, mutex_, 4096);
    EXPECT_EQ(never.Close(), -1);

    CSharedMem_Class empty(mapping_, mutex_, 0);
    EXPECT_EQ(empty.Open(0, 0, 1), nullptr);

    CSharedMem_Class object(mapping_, mutex_, 4096);
    char* view = Bytes(object.Open(0, 0, 1));
    ASSERT_NE(view, nullptr);
    view[0] = 7;
    EXPECT_EQ(object.Open(0, 0, 1), nullptr) << "open twice";
    EXPECT_EQ(object.IsOpen, 1);
    EXPECT_EQ(object.Close(), 0);
    EXPECT_EQ(object.IsOpen, 0);
    EXPECT_EQ(object.IsClosed, 1);
    EXPECT_EQ(object.Close(), -1);

    // Nobody held the memory after the close: reopening makes it afresh.
    view = Bytes(object.Open(0, 0, 1));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(object.IsCreator(), 1);
    EXPECT_EQ(view[0], 0);
    EXPECT_EQ(object.IsClosed, 0);
}

// Empty names become DEFAULT_SHM and DEFAULT_MTX. Names longer than 259 characters are cut to 259.
TEST_F(SharedMemObjectTest, EmptyNamesBecomeTheDefaultsAndLongNamesAreCut) {
    CSharedMem_Class defaults("", "", 16);
    EXPECT_EQ(defaults.MappingName, "DEFAULT_SHM");
    EXPECT_EQ(defaults.MutexName, "DEFAULT_MTX");
    CSharedMem_Class longNames(std::string(300, 'm'), std::string(300, 'x'), 16);
    EXPECT_EQ(longNames.MappingName, std::string(259, 'm'));
    EXPECT_EQ(longNames.MutexName, std::string(259, 'x'));
}

TEST_F(SharedMemObjectTest, PreferredAddressIsUsedWhenFreeAndRefusedWhenTaken) {
    // Find a free range below 4 GiB, as the definition file's 32-bit address requires.
    const std::uintptr_t address = 0x30000000;
    // MAP_FIXED_NOREPLACE fails rather than replacing a mapping that already exists. The probe
    // both proves the range is free and then keeps it taken. If the range cannot be had at that
    // address, the test is skipped.
    void* probe = ::mmap(reinterpret_cast<void*>(address), 4096, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (probe != reinterpret_cast<void*>(address)) {
        GTEST_SKIP() << "address range not available";
    }
    CSharedMem_Class taken(mapping_, mutex_, 4096);
    // While the probe holds the range, asking for that address fails with AddressTaken instead of
    // mapping elsewhere.
    EXPECT_EQ(taken.Open(0, address, 1), nullptr);
    EXPECT_EQ(taken.LastMapResult(), platform::SharedMemoryResult::AddressTaken);
    ::munmap(probe, 4096);

    CSharedMem_Class placed(mapping_, mutex_, 4096);
    // Once the probe is unmapped, the view is placed exactly at the requested address.
    EXPECT_EQ(placed.Open(0, address, 1), reinterpret_cast<void*>(address));
}

// Gives every test a 64-byte view that is already open. SetUp stops the test if Open fails.
class SharedMemCopyTest : public SharedMemObjectTest {
  protected:
    void SetUp() override {
        view_ = Bytes(object_.Open(0, 0, 1));
        ASSERT_NE(view_, nullptr);
    }
    CSharedMem_Class object_{mapping_, mutex_, 64};
    char* view_ = nullptr;
};

// A range passes only if [pointer, pointer + length) lies within [ViewBase, ViewEnd]. For example
// 60 + 4 = 64 passes, 60 + 8 = 68 fails, offset 64 with length 0 passes, offset 64 with length 1
// fails, and -4 lies before the view.
TEST_F(SharedMemCopyTest, CopiesOnlyRangesThatLieWhollyInsideTheView) {
    using Copy = int (CSharedMem_Class::*)(void*, const void*, std::uint32_t);
    struct Case {
        const char* name;
        Copy copy;
        bool intoView;  // the view is the destination (else the source)
        std::ptrdiff_t offset;
        std::uint32_t length;
        int expected;
    };
    const std::vector<Case> cases = {
        {"Write whole view", &CSharedMem_Class::Write, true, 0, 64, 0},
        {"Write tail", &CSharedMem_Class::Write, true, 60, 4, 0},
        {"Write past the end", &CSharedMem_Class::Write, true, 60, 8, -1},
        {"Write size + 1", &CSharedMem_Class::Write, true, 0, 65, -1},
        {"Write before the view", &CSharedMem_Class::Write, true, -4, 4, -1},
        {"WriteLocked past the end", &CSharedMem_Class::WriteLocked, true, 63, 2, -1},
        {"WriteLocked tail", &CSharedMem_Class::WriteLocked, true, 56, 8, 0},
        {"Read past the end", &CSharedMem_Class::Read, false, 32, 33, -1},
        {"Read tail", &CSharedMem_Class::Read, false, 32, 32, 0},
        {"ReadLocked past the end", &CSharedMem_Class::ReadLocked, false, 64, 1, -1},
        {"ReadLocked at the end, empty", &CSharedMem_Class::ReadLocked, false, 64, 0, 0},
        {"ReadLocked head", &CSharedMem_Class::ReadLocked, false, 0, 16, 0},
    };
    for (const Case& c : cases) {
        // Before each case the view is filled with 'v' and the outside buffer with 'o'. A refused
        // copy must leave both unchanged, and an accepted one must move exactly length bytes.
        std::memset(view_, 'v', 64);
        std::vector<char> outside(200, 'o');
        // The address is formed as an integer, so offsets outside the view, such as -4, involve no
        // pointer arithmetic past the mapping.
        const std::uintptr_t viewSide = reinterpret_cast<std::uintptr_t>(view_) + c.offset;
        void* destination = c.intoView ? reinterpret_cast<void*>(viewSide) : outside.data();
        const void* source = c.intoView ? static_cast<const void*>(outside.data())
                                        : reinterpret_cast<const void*>(viewSide);
        EXPECT_EQ((object_.*c.copy)(destination, source, c.length), c.expected) << c.name;
        if (c.expected != 0) {
            EXPECT_EQ(std::string(view_, 64), std::string(64, 'v')) << c.name;
            EXPECT_EQ(std::string(outside.data(), outside.size()), std::string(outside.size(), 'o'))
                << c.name;
        } else if (c.intoView) {
            EXPECT_EQ(std::string(view_ + c.offset, c.length), std::string(c.length, 'o'))
                << c.name;
        } else {
            EXPECT_EQ(std::string(outside.data(), c.length), std::string(c.length, 'v')) << c.name;
        }
    }
}

// SetReadOnly blocks Write: the view keeps the 0 it had when created. SetWritable allows it again.
// A null destination or source is refused by every copy, and after Close every copy fails, even
// between two addresses outside the view.
TEST_F(SharedMemCopyTest, WriteNeedsAWritableObjectAndEveryCopyNeedsAddresses) {
    const char data[4] = {'a', 'b', 'c', 'd'};
    object_.SetReadOnly();
    EXPECT_EQ(object_.Write(view_, data, 4), -1);
    EXPECT_EQ(view_[0], 0);
    object_.SetWritable();
    EXPECT_EQ(object_.Write(view_, data, 4), 0);
    EXPECT_EQ(std::string(view_, 4), "abcd");

    char out[4] = {};
    EXPECT_EQ(object_.Read(nullptr, view_, 4), -1);
    EXPECT_EQ(object_.Read(out, nullptr, 4), -1);
    EXPECT_EQ(object_.WriteLocked(nullptr, data, 4), -1);
    object_.Close();
    EXPECT_EQ(object_.Read(out, data, 4), -1) << "closed";
}

// Another handle can take the mutex right after the locked copies, which shows they released it.
// The handle releases it again so nothing stays held.
TEST_F(SharedMemCopyTest, LockedCopiesReleaseTheMutexAfterwards) {
    const char data[4] = {'w', 'x', 'y', 'z'};
    char out[4] = {};
    ASSERT_EQ(object_.WriteLocked(view_, data, 4), 0);
    ASSERT_EQ(object_.ReadLocked(out, view_, 4), 0);
    EXPECT_EQ(std::string(out, 4), "wxyz");

    NamedMutex target;
    ASSERT_TRUE(target.Open(mutex_));
    EXPECT_TRUE(target.TryLock()) << "the mutex is still held";
    target.Release();
}

// MemoryRecreator puts a new 32-byte object filled with 'n' under the same name. Copies through
// the object's view then reach the new object, and the range limit becomes 32 bytes, so view+30
// with length 4 and view+32 are refused while view+4 is accepted.
TEST_F(SharedMemObjectTest, CopiesAfterATargetMadeTheMemoryAnewReachTheNewObject) {
    testing_support::MemoryRecreator target(platform::KernelObjectName(mapping_));
    CSharedMem_Class object(mapping_, mutex_, 64);
    char* view = Bytes(object.Open(0, 0, 1));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(target.Recreate({32, 'n'}));

    char out[4] = {};
    EXPECT_EQ(object.ReadLocked(out, view, 4), 0);
    EXPECT_EQ(std::string(out, 4), "nnnn");
    EXPECT_EQ(object.Write(view + 4, "abcd", 4), 0);
    EXPECT_EQ(std::string(view, 8), "nnnnabcd");
    // The new object is smaller than the definition: past its end is outside the memory.
    EXPECT_EQ(object.Read(out, view + 30, 4), -1);
    EXPECT_EQ(object.Write(view + 32, "x", 1), -1);
}

// Lines of the debug log that say the memory's name was lost, with `why` in them.
int NameLossLines(const testing_support::TempInstallation& install, const std::string& mapping,
                  const std::string& why) {
    // The logs are closed so that everything written so far is on disk before the file is read.
    service::CloseDebugLogs();
    const std::string log = testing_support::ReadFileBytes(install.LogFolder() / "Oskerd_Log.log");
    const std::string line = "共有メモリ(マッピング名称 " + mapping + ")の名前は" + why;
    int count = 0;
    // Searching on from at + 1 counts every occurrence of the line.
    for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
        ++count;
    }
    return count;
}

// When the name of the object held comes to denote nothing the console may use, the debug log
// says so in one line, once per loss; the copies go on with the object held.
TEST_F(SharedMemObjectTest, ALostNameIsLoggedOncePerLoss) {
    const testing_support::TempInstallation install;
    // Closes any log opened earlier, before this test logs anything.
    service::CloseDebugLogs();
    testing_support::MemoryRecreator target(platform::KernelObjectName(mapping_));
    CSharedMem_Class object(mapping_, mutex_, 64);
    char* view = Bytes(object.Open(0, 0, 1));
    ASSERT_NE(view, nullptr);
    const std::string path = "/dev/shm/" + platform::KernelObjectName(mapping_);
    const std::string removed = "削除され、作り直されていません。";
    const std::string notMemory = "共有メモリでないもの";
    const std::string notPermitted = "このプロセスが開けないオブジェクト";
    char out[1] = {};
    const auto readTwice = [&] {
        EXPECT_EQ(object.Read(out, view, 1), 0);
        EXPECT_EQ(object.Read(out, view, 1), 0);
    };

    // Each phase reads twice and then expects one log line, so a lost name is logged once per
    // loss, not once per copy.
    ASSERT_TRUE(target.Recreate({64, 'a'}));
    readTwice();
    // After the name is removed the reads still succeed from the object held, which still holds
    // 'a'.
    ASSERT_TRUE(target.Remove());
    readTwice();
    EXPECT_EQ(out[0], 'a') << "the object held stays";
    EXPECT_EQ(NameLossLines(install, mapping_, removed), 1);

    ASSERT_TRUE(target.Recreate({64, 'b'}));
    readTwice();
    EXPECT_EQ(out[0], 'b');
    ::shm_unlink(("/" + platform::KernelObjectName(mapping_)).c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    readTwice();
    EXPECT_EQ(out[0], 'b');
    EXPECT_EQ(NameLossLines(install, mapping_, notMemory), 1);
    EXPECT_EQ(NameLossLines(install, mapping_, removed), 1);

    // The step is skipped for root, since root can open an object whatever its mode and the loss
    // would not happen.
    if (::geteuid() != 0) {
        // Made anew by someone whose object this process may not open.
        ASSERT_TRUE(target.Recreate({64, 'c'}));
        readTwice();
        ::shm_unlink(("/" + platform::KernelObjectName(mapping_)).c_str());
        // An object created with mode 0 under the name cannot be opened by this process, which is
        // the third kind of loss.
        const int fd = ::shm_open(("/" + platform::KernelObjectName(mapping_)).c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        ::close(fd);
        readTwice();
        EXPECT_EQ(out[0], 'c');
        EXPECT_EQ(NameLossLines(install, mapping_, notPermitted), 1);
    }
    // TearDown removes the shared memory name, but a FIFO left at the path has to be unlinked
    // here.
    object.Close();
    ::unlink(path.c_str());
}

}  // namespace
