#include "console/engine/sequence/file_range_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/files.h"
#include "support/child_process.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace {

namespace fs = std::filesystem;
using namespace console::sequence;
using testing_support::ReadFileBytes;
using testing_support::RunInChild;
using testing_support::WriteFileBytes;

std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

mode_t Permissions(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class FileRangeCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directory(folder_.Path() / "from");
        fs::create_directory(folder_.Path() / "to");
        for (int i = 0; i < 10000; ++i) source_ += static_cast<char>('a' + i % 26);
        WriteFileBytes(Source(), source_);
    }
    std::string Source() const { return folder_ / "from/data.bin"; }
    std::string Destination() const { return folder_ / "to/data.bin"; }

    testing_support::TempFolder folder_;
    std::string source_;
};

TEST_F(FileRangeCopyTest, CopiesTheRangeBehindZerosUpToTheDestinationOffset) {
    WriteFileBytes(Destination(), std::string(20000, 'x'));  // replaced, not overwritten
    // The owner's permissions stay; the set-id bits do not go with bytes the console wrote.
    ASSERT_EQ(::chmod(Destination().c_str(), 06604), 0);
    ASSERT_EQ(CopyFilePart(Source(), Destination(), 0, 100, 0), kCopyDone);
    EXPECT_EQ(ReadFileBytes(Destination()), std::string(100, '\0') + source_);
    EXPECT_EQ(Permissions(Destination()), 0604u);
    EXPECT_EQ(Names(folder_ / "to"), std::set<std::string>{"data.bin"});

    // A destination with a second name is written in place: both names hold the new bytes.
    const std::string second = folder_ / "to/second.bin";
    ASSERT_EQ(::link(Destination().c_str(), second.c_str()), 0);
    ASSERT_EQ(CopyFilePart(Source(), Destination(), 10, 5000, 16), kCopyDone);
    EXPECT_EQ(ReadFileBytes(second), std::string(5000, '\0') + source_.substr(10, 16));
    EXPECT_EQ(ReadFileBytes(Destination()), ReadFileBytes(second));
}

TEST_F(FileRangeCopyTest, ACountIsCutAtTheEndOfTheSource) {
    ASSERT_EQ(CopyFilePart(Source(), Destination(), 9000, 0, 4096), kCopyDone);
    EXPECT_EQ(ReadFileBytes(Destination()), source_.substr(9000));
    ASSERT_EQ(CopyFilePart(Source(), Destination(), 10, 0, 16), kCopyDone);
    EXPECT_EQ(ReadFileBytes(Destination()), source_.substr(10, 16));
}

TEST_F(FileRangeCopyTest, AnOffsetAtTheEndCopiesNothing) {
    EXPECT_EQ(CopyFilePart(Source(), Destination(), 10000, 0, 16), kCopySourceTooShort);
    EXPECT_FALSE(fs::exists(Destination()));
    ASSERT_EQ(CopyFilePart(Source(), Destination(), 10000, 5, 0), kCopyDone);
    EXPECT_EQ(ReadFileBytes(Destination()), std::string(5, '\0'));
}

TEST_F(FileRangeCopyTest, RefusalsLeaveBothFilesAlone) {
    WriteFileBytes(Destination(), "old");
    EXPECT_EQ(CopyFilePart(folder_ / "from/missing.bin", Destination(), 0, 0, 0),
              kCopySourceMissing);
    EXPECT_EQ(CopyFilePart(folder_ / "from", Destination(), 0, 0, 0), kCopySourceMissing);
    {
        // A destination another program holds is not replaced.
        platform::files::ExclusiveFile holder;
        ASSERT_EQ(holder.Open(Destination(), platform::files::OpenMode::Read),
                  platform::files::OpenResult::Opened);
        EXPECT_EQ(CopyFilePart(Source(), Destination(), 0, 0, 0), kCopyDestinationKept);
    }
    {
        // Nor is it replaced when the source cannot be opened.
        platform::files::ExclusiveFile holder;
        ASSERT_EQ(holder.Open(Source(), platform::files::OpenMode::Read),
                  platform::files::OpenResult::Opened);
        EXPECT_EQ(CopyFilePart(Source(), Destination(), 0, 0, 0), kCopyFileNotAccessible);
    }
    EXPECT_EQ(ReadFileBytes(Destination()), "old");

    EXPECT_EQ(CopyFilePart(Source(), folder_ / "absent/data.bin", 0, 0, 0), kCopyFileNotAccessible);
    EXPECT_FALSE(fs::exists(folder_.Path() / "absent"));
    fs::create_directory(folder_.Path() / "to/folder.bin");
    EXPECT_EQ(CopyFilePart(Source(), folder_ / "to/folder.bin", 0, 0, 0), kCopyFileNotAccessible);
    EXPECT_TRUE(fs::is_directory(folder_.Path() / "to/folder.bin"));
}

// A copy that cannot be written whole says so and leaves the old destination as it was, with no
// file beside it.
class FailedFileRangeCopyTest : public FileRangeCopyTest {
  protected:
    void SetUp() override {
        FileRangeCopyTest::SetUp();
        for (int i = 0; i < 200000; ++i) big_ += static_cast<char>('A' + i % 23);
        WriteFileBytes(folder_ / "from/big.bin", big_);
    }
    // In a child process: copies big.bin after setting up the failure and checks what is left.
    int CopyAndCheck(std::uint32_t destinationOffset, std::uint32_t count) const {
        if (CopyFilePart(folder_ / "from/big.bin", folder_ / "to/big.bin", 0, destinationOffset,
                         count) != kCopyWriteFailed)
            return 1;
        if (ReadFileBytes(folder_ / "to/big.bin") != old_) return 2;
        return Names(folder_ / "to") == std::set<std::string>{"big.bin"} ? 0 : 3;
    }

    std::string big_;
    const std::string old_ = std::string(105000, 'o');
};

TEST_F(FailedFileRangeCopyTest, UnderAFileSizeLimit) {
    struct Case {
        const char* what;
        std::uint32_t destinationOffset;
        std::uint32_t count;
    };
    for (const Case& c : {Case{"the whole source", 0, 0}, Case{"a gap past the limit", 150000, 16},
                          Case{"a gap and bytes past the limit", 100000, 30000}}) {
        WriteFileBytes(folder_ / "to/big.bin", old_);
        EXPECT_EQ(RunInChild([&] {
                      testing_support::WriteLimit limit(120000);
                      return CopyAndCheck(c.destinationOffset, c.count);
                  }),
                  0)
            << c.what;
    }
}

TEST_F(FailedFileRangeCopyTest, OnAFullFileSystem) {
    const int result = RunInChild([&] {
        if (!testing_support::MountSmallFileSystem(folder_ / "to", 128 * 1024))
            return testing_support::kNoSmallFileSystem;
        WriteFileBytes(folder_ / "to/big.bin", old_);
        if (ReadFileBytes(folder_ / "to/big.bin") != old_) return 4;
        return CopyAndCheck(0, 0);
    });
    if (result == testing_support::kNoSmallFileSystem)
        GTEST_SKIP() << "no small file system of a mount namespace of our own here";
    EXPECT_EQ(result, 0);
}

TEST_F(FileRangeCopyTest, AShortReadStopsTheCopyWithItsOwnResult) {
    // A kernel attribute file reports 4,096 bytes but reads far fewer.
    const std::string attribute = "/sys/devices/system/cpu/online";
    if (!fs::is_regular_file(attribute) || fs::file_size(attribute) != 4096)
        GTEST_SKIP() << "no attribute file that reads short";
    WriteFileBytes(Destination(), "old");
    EXPECT_EQ(CopyFilePart(attribute, Destination(), 0, 0, 0), kCopyShortRead);
    EXPECT_EQ(ReadFileBytes(Destination()), "old");
}

}  // namespace
