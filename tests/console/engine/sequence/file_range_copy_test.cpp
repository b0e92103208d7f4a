#include "console/engine/sequence/file_range_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace console::sequence;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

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
    ASSERT_EQ(CopyFilePart(Source(), Destination(), 0, 100, 0), kCopyDone);
    EXPECT_EQ(ReadFileBytes(Destination()), std::string(100, '\0') + source_);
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
        // A destination another program holds is not deleted.
        platform::files::ExclusiveFile holder;
        ASSERT_EQ(holder.Open(Destination(), platform::files::OpenMode::Read),
                  platform::files::OpenResult::Opened);
        EXPECT_EQ(CopyFilePart(Source(), Destination(), 0, 0, 0), kCopyDestinationKept);
    }
    {
        // Nor is it deleted when the source cannot be opened.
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

TEST_F(FileRangeCopyTest, AShortReadStopsTheCopyWithItsOwnResult) {
    // A kernel attribute file reports 4,096 bytes but reads far fewer.
    const std::string attribute = "/sys/devices/system/cpu/online";
    if (!fs::is_regular_file(attribute) || fs::file_size(attribute) != 4096)
        GTEST_SKIP() << "no attribute file that reads short";
    EXPECT_EQ(CopyFilePart(attribute, Destination(), 0, 0, 0), kCopyShortRead);
}

}  // namespace
