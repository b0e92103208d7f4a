/*
 * Tests BlockWrite against a real file: KeepOld saves the old bytes of a range, Write puts a block
 * over that range, and PutBack restores the range only while it still holds the block. Each test
 * starts from a fresh 16384-byte file that the fixture opens for reading and writing. The checks
 * cover the file's bytes and inode after a write, a range changed by another writer, FileStillAt
 * after the path is replaced or removed, writes refused or cut short by the system, and a range
 * that extends past the end of the file.
 */
#include "platform/block_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>

#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace platform::files {
namespace {

using testing_support::ReadFileBytes;

// Fills the buffer with successive byte values starting at `first`, so a write at the wrong offset
// changes what ReadFileBytes returns.
std::string Pattern(std::size_t size, char first) {
    std::string bytes(size, '\0');
    std::iota(bytes.begin(), bytes.end(), first);
    return bytes;
}

class BlockWriteTest : public ::testing::Test {
  protected:
    void SetUp() override {
        testing_support::WriteFileBytes(path_, old_);
        descriptor_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(descriptor_, 0);
    }
    void TearDown() override { ::close(descriptor_); }

    // Returns 0 when stat fails, for example after the path has been unlinked.
    ino_t Inode() const {
        struct stat status {};
        return ::stat(path_.c_str(), &status) == 0 ? status.st_ino : 0;
    }

    testing_support::TempFolder folder_;
    // folder_ is declared first, so it exists before path_ is built from it.
    const std::string path_ = folder_ / "data.dat";
    const std::string old_ = Pattern(16384, 'A');
    int descriptor_ = -1;
};

TEST_F(BlockWriteTest, TheBlockGoesIntoTheFileWhereItLiesAndCanBePutBack) {
    const ino_t inode = Inode();
    const std::string block = std::string(100, 'z');
    BlockWrite write;
    ASSERT_TRUE(write.KeepOld(descriptor_, 1000, block.size()));
    ASSERT_TRUE(write.Write(block.data()));
    EXPECT_EQ(write.Written(), block.size());
    std::string expected = old_;
    expected.replace(1000, block.size(), block);
    EXPECT_EQ(ReadFileBytes(path_), expected);
    // An unchanged inode shows that the block went into the existing file and not into a new file
    // renamed over it.
    EXPECT_EQ(Inode(), inode);

    ASSERT_EQ(write.PutBack(), BlockWrite::PutBackOutcome::PutBack);
    EXPECT_EQ(ReadFileBytes(path_), old_);
    EXPECT_EQ(Inode(), inode);
}

// Another program writes into the block after it went in (one byte is enough): the old bytes are
// not put back over its write, and the file stays as it is.
TEST_F(BlockWriteTest, TheOldBytesGoBackOnlyWhileTheRangeHoldsTheBlock) {
    const std::string block = std::string(100, 'z');
    BlockWrite write;
    ASSERT_TRUE(write.KeepOld(descriptor_, 1000, block.size()));
    ASSERT_TRUE(write.Write(block.data()));
    const int other = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // Offset 1099 is the last byte of the block, which covers offsets 1000 through 1099.
    ASSERT_EQ(::pwrite(other, "!", 1, 1099), 1);
    ::close(other);
    std::string expected = old_;
    expected.replace(1000, block.size(), block);
    expected[1099] = '!';
    EXPECT_EQ(write.PutBack(), BlockWrite::PutBackOutcome::FileChanged);
    EXPECT_EQ(ReadFileBytes(path_), expected);
}

TEST_F(BlockWriteTest, ThePathNamesTheFileWrittenUntilAnotherFileTakesItsName) {
    BlockWrite write;
    ASSERT_TRUE(write.KeepOld(descriptor_, 0, 10));
    ASSERT_TRUE(write.Write("0123456789"));
    EXPECT_TRUE(write.FileStillAt(path_));
    const std::string fresh = folder_ / "fresh.dat";
    testing_support::WriteFileBytes(fresh, old_);
    // After the rename the path names a different file, and after the unlink it names none;
    // FileStillAt is false in both cases.
    ASSERT_EQ(::rename(fresh.c_str(), path_.c_str()), 0);
    EXPECT_FALSE(write.FileStillAt(path_));
    ASSERT_EQ(::unlink(path_.c_str()), 0);
    EXPECT_FALSE(write.FileStillAt(path_));
}

// The system stops a write part of the way (a file-size limit inside the block, a source whose
// second page cannot be read) or refuses it outright: the file keeps its old bytes.
TEST_F(BlockWriteTest, AWriteThatFailsOrStopsShortLeavesTheOldBytes) {
    // Two anonymous pages with the second made unreadable, so a write sourced from them can copy
    // only the first page before it fails with EFAULT.
    const long page = ::sysconf(_SC_PAGESIZE);
    void* mapped = ::mmap(nullptr, static_cast<std::size_t>(2 * page), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    std::memset(mapped, 'z', static_cast<std::size_t>(2 * page));
    ASSERT_EQ(
        ::mprotect(static_cast<char*>(mapped) + page, static_cast<std::size_t>(page), PROT_NONE),
        0);
    const std::string source(8192, 'z');
    struct Case {
        const char* name;
        std::uint64_t offset;
        std::size_t count;
        const void* data;
        rlim_t limit;  // 0: none
        int failure;
        std::size_t written;
    };
    // With an 8192-byte limit, a block at offset 4096 reaches the limit after 4096 bytes, so that
    // many are written before EFBIG; a block at 12288 starts beyond the limit, so nothing is
    // written.
    const Case cases[] = {
        {"limit inside the block", 4096, 8192, source.data(), 8192, EFBIG, 4096},
        {"block past the limit", 12288, 1024, source.data(), 8192, EFBIG, 0},
        {"source cut after a page", 100, static_cast<std::size_t>(2 * page), mapped, 0, EFAULT,
         static_cast<std::size_t>(page)},
    };
    for (const Case& c : cases) {
        BlockWrite write;
        ASSERT_TRUE(write.KeepOld(descriptor_, c.offset, c.count)) << c.name;
        std::optional<testing_support::WriteLimit> limit;
        if (c.limit != 0) limit.emplace(c.limit);
        const bool written = write.Write(c.data);
        // errno is read right after Write, before lifting the limit can change it.
        const int failure = errno;
        limit.reset();
        EXPECT_FALSE(written) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(write.Written(), c.written) << c.name;
        EXPECT_EQ(ReadFileBytes(path_), old_) << c.name;
    }
    ::munmap(mapped, static_cast<std::size_t>(2 * page));
}

TEST_F(BlockWriteTest, ABlockBeyondTheFileIsNotTaken) {
    BlockWrite write;
    // 16000 + 1000 = 17000 bytes, which is more than the file's 16384.
    EXPECT_FALSE(write.KeepOld(descriptor_, 16000, 1000));
    EXPECT_EQ(ReadFileBytes(path_), old_);
}

}  // namespace
}  // namespace platform::files
