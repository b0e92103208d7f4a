#include "platform/shared_memory.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/unique_name.h"

namespace {

using platform::SharedMemory;
using platform::SharedMemoryResult;

// A name no other test run uses; the object is removed again when the test ends.
class SharedMemoryTest : public ::testing::Test {
  protected:
    void TearDown() override { SharedMemory::Remove(name_); }

    std::string name_ = testing_support::UniqueName("shm");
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

TEST_F(SharedMemoryTest, CloseKeepsTheObjectAndRemoveDeletesIt) {
    {
        SharedMemory memory;
        ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Created);
        static_cast<char*>(memory.View())[10] = 42;
        memory.Close();
        EXPECT_FALSE(memory.IsOpen());
        EXPECT_EQ(memory.View(), nullptr);
        ASSERT_EQ(memory.Open(name_, 4096), SharedMemoryResult::Opened);
        EXPECT_EQ(static_cast<char*>(memory.View())[10], 42);
    }  // the destructor closes without removing
    SharedMemory again;
    ASSERT_EQ(again.Open(name_, 4096), SharedMemoryResult::Opened);
    again.Close();

    EXPECT_TRUE(SharedMemory::Remove(name_));
    EXPECT_FALSE(SharedMemory::Remove(name_));
    ASSERT_EQ(again.Open(name_, 4096), SharedMemoryResult::Created);
    EXPECT_EQ(static_cast<char*>(again.View())[10], 0);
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

    ASSERT_EQ(::munmap(reserved, size), 0);
    EXPECT_EQ(memory.Open(name_, size, address), SharedMemoryResult::Opened);
    EXPECT_EQ(memory.View(), reserved);
}

}  // namespace
