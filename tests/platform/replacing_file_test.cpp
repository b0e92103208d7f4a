#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "platform/files.h"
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
    // Replaced by a rename, and written in place (a file with a second name): a full disk is
    // found before a byte of the old file is overwritten.
    for (const bool secondName : {false, true}) {
        SCOPED_TRACE(secondName ? "in place" : "replaced");
        TempFolder dir;
        const std::string path = dir / "site.ini";
        WriteFileBytes(path, "[A]\r\nkey=1\r\n");
        if (secondName) std::filesystem::create_hard_link(path, dir / "other.ini");
        const std::size_t entries = EntryCount(dir);
        {
            ReplacingFile dropped;
            ASSERT_TRUE(dropped.Open(path));
            EXPECT_EQ(dropped.InPlace(), secondName);
        }
        EXPECT_EQ(ReadFileBytes(path), "[A]\r\nkey=1\r\n");
        EXPECT_EQ(EntryCount(dir), entries);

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
        EXPECT_EQ(EntryCount(dir), entries);
    }
}

// A write replaced by a rename that was dropped keeps the old file whole even after bytes went
// to the temporary.
TEST(ReplacingFile, ADroppedReplacementLeavesTheOldFile) {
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
}

// ---- what a replaced file keeps ----------------------------------------------------------------

constexpr uid_t kOtherUser = 1234;
constexpr gid_t kOtherGroup = 2345;
constexpr uid_t kNobody = 65534;

// Runs write in a child process that is user and group `user` when user is not 0, else here.
// The errno of a failed write, 0 when it succeeded.
int RunAs(uid_t user, const std::function<bool()>& write) {
    if (user == 0) return write() ? 0 : errno;
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(255);
        _exit(write() ? 0 : (errno & 0xff));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 254;
}

int WriteWhole(const std::string& path, const std::string& bytes) {
    ReplacingFile file;
    return file.Open(path, ReplacingFile::Durability::Synced) &&
                   file.Write(bytes.data(), bytes.size()) && file.Commit()
               ? 0
               : errno;
}

TEST(ReplacingFile, TheNewFileKeepsWhatItsOwnerGaveTheOldOne) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give files owners and switch users";
    struct Case {
        const char* name;
        uid_t writer;  // 0: this process
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool folderTakesNewFiles;  // for the writer
        bool secondName;
        bool attribute;
        int error;  // 0: written
        mode_t modeAfter;
    };
    const Case cases[] = {
        {"setuid file of another user", 0, kOtherUser, kOtherGroup, 04755, true, false, false, 0,
         0755},
        {"setgid file", 0, kOtherUser, kOtherGroup, 02755, true, false, false, 0, 0755},
        {"owner and group of another user", 0, kOtherUser, kOtherGroup, 0640, true, false, false, 0,
         0640},
        {"read-only file, written as a plain write would", 0, 0, 0, 0444, true, false, false, 0,
         0444},
        {"read-only file of an ordinary user", kNobody, kNobody, kNobody, 0444, true, false, false,
         EACCES, 0444},
        {"second name", 0, kOtherUser, kOtherGroup, 0644, true, true, false, 0, 0644},
        {"extended attribute", 0, kOtherUser, kOtherGroup, 0644, true, false, true, 0, 0644},
        {"writable file in a folder that refuses new files", kNobody, 0, 0, 0666, false, false,
         false, 0, 0666},
        {"writable file whose owner the user cannot give", kNobody, kOtherUser, kOtherGroup, 0666,
         true, false, false, 0, 0666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        chmod(dir.String().c_str(), c.folderTakesNewFiles ? 0777 : 0755);
        const std::string path = dir / "evil.bin";
        WriteFileBytes(path, "old bytes");
        ASSERT_EQ(chown(path.c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        const std::string other = dir / "other.bin";
        if (c.secondName) std::filesystem::create_hard_link(path, other);
        if (c.attribute && setxattr(path.c_str(), "user.origin", "plant", 5, 0) != 0) {
            std::cout << "skipped: the file system keeps no extended attributes\n";
            continue;
        }
        const std::size_t entries = EntryCount(dir);

        EXPECT_EQ(RunAs(c.writer, [&] { return WriteWhole(path, "memory") == 0; }), c.error);

        const std::string expected = c.error == 0 ? "memory" : "old bytes";
        EXPECT_EQ(ReadFileBytes(path), expected);
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.modeAfter);
        EXPECT_EQ(status.st_uid, c.owner);
        EXPECT_EQ(status.st_gid, c.group);
        EXPECT_EQ(status.st_nlink, c.secondName ? 2u : 1u);
        if (c.secondName) {
            EXPECT_EQ(ReadFileBytes(other), expected);
        }
        char value[16] = {};
        if (c.attribute) {
            EXPECT_EQ(getxattr(path.c_str(), "user.origin", value, sizeof value), 5);
        }
        EXPECT_EQ(EntryCount(dir), entries);  // no temporary left behind
    }
}

TEST(ReplacingFile, EveryNameTheSystemAllowsCanBeWritten) {
    TempFolder dir;
    const std::string path = dir / std::string(255, 'n');
    EXPECT_EQ(WriteWhole(path, "first"), 0);
    EXPECT_EQ(WriteWhole(path, "second"), 0);
    EXPECT_EQ(ReadFileBytes(path), "second");
    EXPECT_EQ(EntryCount(dir), 1u);
}

// A temporary file stays locked while its writer lives: the next write of the same file leaves a
// living writer's temporary alone and removes one whose writer was killed.
TEST(ReplacingFile, TheNextWriteRemovesTheTemporaryOfAKilledWriter) {
    TempFolder dir;
    const std::string path = dir / "big.bin";
    WriteFileBytes(path, "old");
    int started[2];
    int release[2];
    ASSERT_EQ(pipe(started), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        ReplacingFile file;
        const bool ok = file.Open(path) && file.Write("half", 4);
        char byte = ok ? 'y' : 'n';
        (void)!write(started[1], &byte, 1);
        (void)!read(release[0], &byte, 1);  // killed while it waits here
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(started[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    EXPECT_EQ(EntryCount(dir), 2u);

    EXPECT_EQ(WriteWhole(path, "mine"), 0);
    EXPECT_EQ(EntryCount(dir), 2u);  // the living writer's temporary stays

    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    for (int fd : {started[0], started[1], release[0], release[1]}) close(fd);
    EXPECT_EQ(EntryCount(dir), 2u);
    EXPECT_EQ(WriteWhole(path, "again"), 0);
    EXPECT_EQ(ReadFileBytes(path), "again");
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

// A text file with a second name is written in place through the writer's own buffering: it ends
// where the new text ends, under both names.
TEST(TextFileWriter, AFileWrittenInPlaceEndsWithItsNewText) {
    TempFolder dir;
    const std::string path = dir / "dump.txt";
    WriteFileBytes(path, "a much longer previous dump\r\n");
    std::filesystem::create_hard_link(path, dir / "other.txt");
    TextFileWriter writer;
    ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Truncate));
    ASSERT_TRUE(writer.WriteLine("short"));
    ASSERT_TRUE(writer.Close());
    EXPECT_EQ(ReadFileBytes(path), "short\r\n");
    EXPECT_EQ(ReadFileBytes(dir / "other.txt"), "short\r\n");
    EXPECT_EQ(EntryCount(dir), 2u);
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

namespace {

// Two files opened and written, each finished and waiting for its rename.
void Stage(ReplacingFile& file, const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(file.Open(path, ReplacingFile::Durability::Synced));
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
    ASSERT_TRUE(file.Finish());
}

}  // namespace

TEST(ReplaceBoth, ASecondFileThatCannotFollowBringsTheFirstOneBack) {
    TempFolder dir;
    TempFolder outside;
    const std::string data = dir / "pair.bin";
    const std::string management = dir / "pair.mng";
    const std::string victim = outside / "victim";
    WriteFileBytes(data, "old data");
    WriteFileBytes(management, "old record");
    WriteFileBytes(victim, "keep");
    {
        ReplacingFile first;
        ReplacingFile second;
        Stage(first, data, "new data");
        Stage(second, management, "new record");
        // The management file's second step fails: a link is planted in its place meanwhile.
        std::filesystem::remove(management);
        ASSERT_EQ(symlink(victim.c_str(), management.c_str()), 0);
        EXPECT_EQ(platform::files::ReplaceBoth(first, second),
                  platform::files::PairFailure::Second);
        EXPECT_EQ(errno, ELOOP);
    }
    EXPECT_EQ(ReadFileBytes(data), "old data");
    EXPECT_EQ(ReadFileBytes(victim), "keep");
    EXPECT_EQ(EntryCount(dir), 2u);  // the pair's names, no temporary

    std::filesystem::remove(management);
    WriteFileBytes(management, "old record");
    {
        ReplacingFile first;
        ReplacingFile second;
        Stage(first, data, "new data");
        Stage(second, management, "new record");
        EXPECT_EQ(platform::files::ReplaceBoth(first, second), platform::files::PairFailure::None);
    }
    EXPECT_EQ(ReadFileBytes(data), "new data");
    EXPECT_EQ(ReadFileBytes(management), "new record");
    EXPECT_EQ(EntryCount(dir), 2u);
}
