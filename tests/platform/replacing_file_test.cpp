#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/text_file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace {

using platform::TextFileWriter;
using platform::files::ReplacingFile;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::WriteFileBytes;
using testing_support::WriteLimit;

// Names in the folder other than the ones given: temporaries left behind.
std::size_t EntryCount(const TempFolder& dir) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        ++count;
    }
    return count;
}

TEST(ReplacingFile, ReplacesOnlyOnCommitAndKeepsTheMode) {
    TempFolder dir;
    const std::string path = dir / "image.bin";
    WriteFileBytes(path, "old contents");
    chmod(path.c_str(), 0640);
    ReplacingFile file;
    ASSERT_TRUE(file.Open(path, ReplacingFile::Durability::Synced));
    ASSERT_TRUE(file.Write("new", 3));
    EXPECT_EQ(ReadFileBytes(path), "old contents");  // a reader meanwhile sees the old file whole
    EXPECT_EQ(EntryCount(dir), 2u);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileBytes(path), "new");
    EXPECT_EQ(EntryCount(dir), 1u);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(ReplacingFile, AFailedOrDroppedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder dir;
    const std::string path = dir / "site.ini";
    WriteFileBytes(path, "[A]\r\nkey=1\r\n");
    {
        ReplacingFile dropped;
        ASSERT_TRUE(dropped.Open(path));
        ASSERT_TRUE(dropped.Write("partial", 7));
    }
    EXPECT_EQ(ReadFileBytes(path), "[A]\r\nkey=1\r\n");
    EXPECT_EQ(EntryCount(dir), 1u);

    ReplacingFile full;
    ASSERT_TRUE(full.Open(path));
    const std::string big(64 * 1024, 'x');
    {
        WriteLimit disk(4096);
        EXPECT_FALSE(full.Write(big.data(), big.size()));
    }
    EXPECT_FALSE(full.Commit());
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(ReadFileBytes(path), "[A]\r\nkey=1\r\n");
    EXPECT_EQ(EntryCount(dir), 1u);
}

TEST(ReplacingFile, NeverWritesThroughALink) {
    TempFolder dir;
    TempFolder outside;
    const std::string victim = outside / "victim.txt";
    WriteFileBytes(victim, "keep");
    const std::string link = dir / "zorvek_log.txt";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);

    ReplacingFile whole;
    EXPECT_FALSE(whole.Open(link));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(platform::files::OpenForAppend(link), -1);
    EXPECT_EQ(errno, ELOOP);
    TextFileWriter writer;
    EXPECT_FALSE(writer.Open(link, TextFileWriter::Mode::Append));
    EXPECT_FALSE(writer.Open(link, TextFileWriter::Mode::Truncate));
    EXPECT_EQ(ReadFileBytes(victim), "keep");
    EXPECT_TRUE(platform::files::IsSymbolicLink(link));

    // A link planted while the file is being written is refused at the rename as well.
    const std::string late = dir / "dump.txt";
    ReplacingFile racing;
    ASSERT_TRUE(racing.Open(late));
    ASSERT_TRUE(racing.Write("x", 1));
    ASSERT_EQ(symlink(victim.c_str(), late.c_str()), 0);
    EXPECT_FALSE(racing.Commit());
    EXPECT_EQ(ReadFileBytes(victim), "keep");
}

TEST(TextFileWriter, AFailedWholeWriteKeepsTheOldFile) {
    TempFolder dir;
    const std::string path = dir / "dump.txt";
    WriteFileBytes(path, "previous dump\r\n");
    TextFileWriter writer;
    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Truncate));
    {
        WriteLimit disk(1024);
        for (int line = 0; line < 1000; ++line) writer.WriteLine("0000: 00 01 02 03");
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), "previous dump\r\n");
    EXPECT_EQ(EntryCount(dir), 1u);

    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Truncate));
    writer.WriteLine("dropped");
    writer.Abandon();
    EXPECT_EQ(ReadFileBytes(path), "previous dump\r\n");
    EXPECT_EQ(EntryCount(dir), 1u);
}

}  // namespace
