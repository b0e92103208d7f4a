#include "console/engine/sequence/file_range_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

// A symbolic link in the destination's place is replaced by the new file, under the link's name:
// what it pointed to (a file, a folder, nothing) is never written.
TEST_F(FileRangeCopyTest, ALinkInTheDestinationsPlaceIsReplacedByTheNewFile) {
    const std::string outside = folder_ / "outside.bin";
    WriteFileBytes(outside, "outside");
    fs::create_directory(folder_.Path() / "elsewhere");
    struct Case {
        const char* what;
        std::string pointsTo;
        const char* linkName;
    };
    for (const Case& c : {Case{"a file", outside, "data.bin"},
                          Case{"a file, the link spelt in other case", outside, "DATA.BIN"},
                          Case{"a folder", folder_ / "elsewhere", "data.bin"},
                          Case{"nothing", folder_ / "missing.bin", "data.bin"}}) {
        const std::string link = folder_ / (std::string("to/") + c.linkName);
        ASSERT_EQ(::symlink(c.pointsTo.c_str(), link.c_str()), 0) << c.what;
        EXPECT_EQ(CopyFilePart(Source(), Destination(), 3, 2, 5), kCopyDone) << c.what;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link))) << c.what;
        EXPECT_EQ(ReadFileBytes(link), std::string(2, '\0') + source_.substr(3, 5)) << c.what;
        EXPECT_EQ(Names(folder_ / "to"), std::set<std::string>{c.linkName}) << c.what;
        fs::remove(link);
    }
    EXPECT_EQ(ReadFileBytes(outside), "outside");
    EXPECT_TRUE(fs::is_empty(folder_.Path() / "elsewhere"));
    EXPECT_FALSE(fs::exists(folder_.Path() / "missing.bin"));
}

// With names that differ only in ASCII case, the exact spelling is taken; without one, the first
// of them in byte order (upper-case letters come before lower-case ones).
TEST_F(FileRangeCopyTest, AnExactSpellingWinsElseTheFirstInByteOrder) {
    WriteFileBytes(folder_ / "from/DATA.BIN", "upper source");
    struct Case {
        const char* name;
        const char* written;
        const char* kept;
        std::string bytes;
    };
    for (const Case& c : {Case{"data.bin", "data.bin", "DATA.BIN", source_},
                          Case{"DATA.BIN", "DATA.BIN", "data.bin", "upper source"},
                          Case{"Data.Bin", "DATA.BIN", "data.bin", "upper source"}}) {
        WriteFileBytes(folder_ / "to/data.bin", "old");
        WriteFileBytes(folder_ / "to/DATA.BIN", "old");
        ASSERT_EQ(CopyFilePart(folder_ / (std::string("from/") + c.name),
                               folder_ / (std::string("to/") + c.name), 0, 0, 0),
                  kCopyDone)
            << c.name;
        EXPECT_EQ(ReadFileBytes(folder_ / (std::string("to/") + c.written)), c.bytes) << c.name;
        EXPECT_EQ(ReadFileBytes(folder_ / (std::string("to/") + c.kept)), "old") << c.name;
        EXPECT_EQ(Names(folder_ / "to"), (std::set<std::string>{"DATA.BIN", "data.bin"})) << c.name;
    }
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

// ---- as an ordinary user ----------------------------------------------------------------------

constexpr uid_t kNobody = 65534;

// Runs step in a child process as an ordinary user: nobody when the tests run as root, else the
// user who runs them. Its result, or 255 when the user could not be changed.
int AsOrdinaryUser(const std::function<int()>& step) {
    return RunInChild([&] {
        if (::geteuid() == 0 && (::setresgid(kNobody, kNobody, kNobody) != 0 ||
                                 ::setresuid(kNobody, kNobody, kNobody) != 0))
            return 255;
        return step();
    });
}

// The user's own: nobody's when the tests run as root.
void OwnedByTheUser(const std::string& path) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path;
    }
}

// A destination the user may not remove is not replaced (nor written through a link); a missing
// one the user cannot create is a failed write. Every refusal leaves the folder as it was.
TEST_F(FileRangeCopyTest, WhatTheUserMayNotRemoveIsKept) {
    enum class Old { File, Link, None };
    struct Case {
        const char* what;
        mode_t folderMode;
        Old old;
        mode_t fileMode;
        bool othersFile;  // the folder and the file are another user's (only when run as root)
        int expected;
    };
    const std::string to = folder_ / "to";
    const std::string outside = folder_ / "outside.bin";
    WriteFileBytes(outside, "outside");
    for (const std::string& path : {folder_.String(), folder_ / "from", Source(), outside}) {
        OwnedByTheUser(path);
    }
    for (const Case& c : {
             Case{"its own file", 0755, Old::File, 0644, false, kCopyDone},
             Case{"a link", 0755, Old::Link, 0, false, kCopyDone},
             Case{"a read-only file", 0755, Old::File, 0444, false, kCopyDestinationKept},
             Case{"a file in a folder it may not write", 0555, Old::File, 0644, false,
                  kCopyDestinationKept},
             Case{"a link in a folder it may not write", 0555, Old::Link, 0, false,
                  kCopyDestinationKept},
             Case{"another's file in a sticky folder", 01777, Old::File, 0666, true,
                  kCopyDestinationKept},
             Case{"no file in a folder it may not write", 0555, Old::None, 0, false,
                  kCopyWriteFailed},
         }) {
        if (c.othersFile && ::geteuid() != 0) continue;  // no other user to give them to
        fs::remove_all(to);
        fs::create_directory(to);
        if (c.old == Old::File) {
            WriteFileBytes(Destination(), "old");
            ASSERT_EQ(::chmod(Destination().c_str(), c.fileMode), 0);
        } else if (c.old == Old::Link) {
            ASSERT_EQ(::symlink(outside.c_str(), Destination().c_str()), 0);
        }
        if (!c.othersFile) {
            OwnedByTheUser(to);
            if (c.old != Old::None) OwnedByTheUser(Destination());
        }
        ASSERT_EQ(::chmod(to.c_str(), c.folderMode), 0);

        EXPECT_EQ(AsOrdinaryUser([&] { return CopyFilePart(Source(), Destination(), 0, 0, 4); }),
                  c.expected)
            << c.what;
        ASSERT_EQ(::chmod(to.c_str(), 0755), 0);
        const bool copied = c.expected == kCopyDone;
        EXPECT_EQ(Names(to), (c.old == Old::None ? std::set<std::string>{}
                                                 : std::set<std::string>{"data.bin"}))
            << c.what;
        if (copied) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Destination()))) << c.what;
            EXPECT_EQ(ReadFileBytes(Destination()), source_.substr(0, 4)) << c.what;
        } else if (c.old == Old::File) {
            EXPECT_EQ(ReadFileBytes(Destination()), "old") << c.what;
        } else if (c.old == Old::Link) {
            EXPECT_TRUE(fs::is_symlink(Destination())) << c.what;
        }
        EXPECT_EQ(ReadFileBytes(outside), "outside") << c.what;
    }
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
