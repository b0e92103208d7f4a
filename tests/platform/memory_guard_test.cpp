#include "platform/memory_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/shared_memory.h"
#include "support/memory_resizer.h"
#include "support/unique_name.h"

namespace {

using platform::MemoryWatch;
using platform::SharedMemory;
using platform::SharedMemoryResult;

constexpr std::size_t kSize = 16384;

// A guarded memory of four pages, and the target's way to resize it.
class MemoryGuardTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(memory_.Open(name_, kSize), SharedMemoryResult::Created); }
    void TearDown() override {
        memory_.Close();
        SharedMemory::Remove(name_);
    }
    void Resize(off_t size) {
        const int fd = ::shm_open(("/" + name_).c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, size), 0);
        ::close(fd);
    }
    volatile std::uint8_t* Bytes() { return static_cast<volatile std::uint8_t*>(memory_.View()); }
    const void* At(std::size_t offset) const { return static_cast<char*>(memory_.View()) + offset; }

    std::string name_ = testing_support::UniqueName("guard");
    SharedMemory memory_;
};

TEST_F(MemoryGuardTest, ACutViewReadsZerosAndIsMappedAgainWhenTheMemoryGrows) {
    Bytes()[100] = 1;
    Bytes()[9000] = 2;
    Bytes()[kSize - 1] = 3;
    const MemoryWatch early(memory_.View());
    Resize(4096);
    {
        const MemoryWatch watch(memory_.View());
        EXPECT_EQ(watch.Usable(memory_.View(), kSize), 4096u);
        EXPECT_EQ(watch.Usable(At(4000), 200), 96u);
        EXPECT_EQ(watch.Usable(At(5000), 10), 0u);
        EXPECT_FALSE(watch.Cut());
        // Past the end: the guard answers with zeros and marks the cut; the rest stays live.
        EXPECT_EQ(Bytes()[9000], 0);
        EXPECT_TRUE(watch.Cut());
        // A watch begun at the full size knows that the pages before the faulting one held.
        EXPECT_TRUE(early.Cut());
        EXPECT_EQ(early.Usable(memory_.View(), kSize), kSize);
        EXPECT_EQ(early.Intact(memory_.View(), kSize), 8192u);
        EXPECT_EQ(watch.Intact(memory_.View(), kSize), 4096u);
        Bytes()[kSize - 1] = 9;  // lands in a page nobody reads
        EXPECT_EQ(Bytes()[100], 1);
    }
    Resize(kSize);
    const MemoryWatch watch(memory_.View());
    EXPECT_FALSE(watch.Cut());
    EXPECT_EQ(watch.Usable(memory_.View(), kSize), kSize);
    // Grown back, the view shows the object again: the truncated pages came back as zeros.
    EXPECT_EQ(Bytes()[100], 1);
    EXPECT_EQ(Bytes()[9000], 0);
    EXPECT_EQ(Bytes()[kSize - 1], 0);
    Bytes()[9000] = 5;
    SharedMemory other;
    ASSERT_EQ(other.Open(name_, kSize), SharedMemoryResult::Opened);
    EXPECT_EQ(static_cast<std::uint8_t*>(other.View())[9000], 5);
    EXPECT_FALSE(watch.Cut());
}

TEST_F(MemoryGuardTest, ReadsWhileATargetResizesTheMemoryInALoopNeverEndTheProcess) {
    testing_support::MemoryResizer resizer(name_, {4096, static_cast<off_t>(kSize), 0});
    ASSERT_TRUE(resizer.Running());
    int cuts = 0;
    for (int pass = 0; pass < 2000; ++pass) {
        const MemoryWatch watch(memory_.View());
        std::uint32_t sum = 0;
        for (std::size_t at = 0; at < kSize; at += 512) sum += Bytes()[at];
        EXPECT_EQ(sum, 0u);
        if (watch.Cut()) ++cuts;
    }
    resizer.Stop(static_cast<off_t>(kSize));
    const MemoryWatch watch(memory_.View());
    EXPECT_EQ(watch.Usable(memory_.View(), kSize), kSize);
    Bytes()[kSize - 1] = 7;
    EXPECT_EQ(Bytes()[kSize - 1], 7);
    EXPECT_FALSE(watch.Cut());
    RecordProperty("cuts", cuts);
}

TEST_F(MemoryGuardTest, AWatchBegunLaterHidesNoCutFromAWatchBegunBefore) {
    std::memset(memory_.View(), 0xAA, kSize);
    const MemoryWatch outer(memory_.View());
    Resize(8192);
    EXPECT_EQ(Bytes()[12000], 0);
    Resize(kSize);
    // The inner watch maps the view again; the outer one still read a zero where 0xAA was.
    const MemoryWatch inner(memory_.View());
    EXPECT_FALSE(inner.Cut());
    EXPECT_TRUE(outer.Cut());
    EXPECT_EQ(outer.Intact(memory_.View(), kSize), 8192u);
    Resize(4096);
    EXPECT_EQ(Bytes()[5000], 0);
    EXPECT_EQ(inner.Intact(memory_.View(), kSize), 4096u);
    EXPECT_EQ(outer.Intact(memory_.View(), kSize), 4096u);
    // Past as many cuts as the guard remembers, nothing the outer watch read is vouched for.
    for (int cut = 0; cut < 20; ++cut) {
        Resize(kSize);
        const MemoryWatch between(memory_.View());
        Resize(8192);
        EXPECT_EQ(Bytes()[12000], 0);
    }
    EXPECT_EQ(outer.Intact(memory_.View(), kSize), 0u);
}

TEST_F(MemoryGuardTest, AViewTakingASlotAgainStartsWithoutTheCutsOfTheViewBefore) {
    Resize(4096);
    EXPECT_EQ(Bytes()[6000], 0);
    memory_.Close();
    // The freed slot is the first free one again, and the new view usually lands where the old
    // one was.
    ASSERT_EQ(memory_.Open(name_, kSize), SharedMemoryResult::Created);
    std::memset(memory_.View(), 0xAA, kSize);
    const MemoryWatch watch(memory_.View());
    EXPECT_FALSE(watch.Cut());
    Resize(12288);
    EXPECT_EQ(Bytes()[13000], 0);
    EXPECT_TRUE(watch.Cut());
    EXPECT_EQ(watch.Intact(memory_.View(), kSize), 12288u);
    EXPECT_EQ(Bytes()[12287], 0xAA);
}

// The system reading into a view past the object's end raises no signal: the read fails, and
// its caller counts the cut.
TEST_F(MemoryGuardTest, AReadOfTheSystemThatFoundNoObjectCountsAsACut) {
    const MemoryWatch watch(memory_.View());
    Resize(8192);
    const int source = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(source, 0);
    EXPECT_EQ(::pread(source, static_cast<char*>(memory_.View()) + 8192, 4096, 0), -1);
    EXPECT_EQ(errno, EFAULT);
    ::close(source);
    EXPECT_FALSE(watch.Cut());
    EXPECT_TRUE(platform::memory_guard::CountKernelFault(At(8192)));
    EXPECT_TRUE(watch.Cut());
    EXPECT_EQ(watch.Intact(memory_.View(), kSize), 8192u);
    std::uint8_t buffer[16] = {};
    EXPECT_FALSE(platform::memory_guard::CountKernelFault(buffer));
}

TEST(MemoryGuard, MemoryItDoesNotKnowIsNeverCutNorLimited) {
    std::uint8_t buffer[16] = {};
    const MemoryWatch watch(buffer);
    EXPECT_EQ(watch.Usable(buffer, 1u << 30), 1u << 30);
    EXPECT_FALSE(watch.Cut());
    const MemoryWatch none(nullptr);
    EXPECT_FALSE(none.Cut());
}

extern "C" void ReportCrash(int /*signalNumber*/, siginfo_t* info, void* /*context*/) {
    ::_exit(info != nullptr && info->si_code == BUS_ADRERR ? 42 : 43);
}

// Faults a page of an object that was truncated under its mapping, outside every guarded view
// (one exists); returns only when no fault came.
void FaultOutsideTheGuard(const std::string& name) {
    SharedMemory guarded;
    if (guarded.Open(name + "_g", 4096) != SharedMemoryResult::Created) ::_exit(2);
    const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::ftruncate(fd, 4096) != 0) ::_exit(3);
    auto* bytes = static_cast<volatile std::uint8_t*>(
        ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    ::shm_unlink(("/" + name).c_str());
    ::shm_unlink(("/" + name + "_g").c_str());
    if (::ftruncate(fd, 0) != 0) ::_exit(4);
    ::_exit(bytes[10] == 0 ? 5 : 6);
}

// A fault outside every guarded view goes where it would have gone without the guard: to the
// handler installed before it (a crash reporter), else the process ends.
TEST(MemoryGuardDeathTest, AFaultOutsideTheGuardedViewsGoesOnAsWithoutTheGuard) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each child is a fresh process: the guard is installed there after the reporter.
    EXPECT_EXIT(
        {
            struct sigaction reporter {};
            reporter.sa_sigaction = ReportCrash;
            reporter.sa_flags = SA_SIGINFO;
            sigemptyset(&reporter.sa_mask);
            ::sigaction(SIGBUS, &reporter, nullptr);
            FaultOutsideTheGuard(testing_support::UniqueName("reported"));
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_EXIT(FaultOutsideTheGuard(testing_support::UniqueName("unguarded")),
                ::testing::KilledBySignal(SIGBUS), "");
}

}  // namespace
