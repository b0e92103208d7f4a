#include "platform/replacing_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

// Runs step in a child process that is user and group `user`; its result, or 254 when the child
// did not end by itself.
int RunAsCode(uid_t user, const std::function<int()>& step) {
    const pid_t child = fork();
    if (child == 0) {
        if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(255);
        _exit(step());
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

// ---- attributes and access lists ----------------------------------------------------------

constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";

// An access list as the system stores it: owner rw, user `reader` r, group r, mask r, others
// none (mode 0640).
std::string AccessListBytes(uid_t reader) {
    std::string bytes;
    const auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
    };
    put(2, 4);  // version
    const std::uint32_t kNoId = 0xFFFFFFFF;
    const struct {
        std::uint16_t tag;
        std::uint16_t permissions;
        std::uint32_t id;
    } entries[] = {
        {0x01, 6, kNoId}, {0x02, 4, reader}, {0x04, 4, kNoId}, {0x10, 4, kNoId}, {0x20, 0, kNoId}};
    for (const auto& entry : entries) {
        put(entry.tag, 2);
        put(entry.permissions, 2);
        put(entry.id, 4);
    }
    return bytes;
}

// A file capability (version 2: cap_net_raw permitted and effective).
std::string CapabilityBytes() {
    std::string bytes(20, '\0');
    const std::uint32_t words[] = {0x02000001, 1u << 13, 0, 0, 0};
    std::memcpy(bytes.data(), words, sizeof words);
    return bytes;
}

std::string Attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t size = getxattr(path.c_str(), name, value, sizeof value);
    return size < 0 ? std::string("<none>") : std::string(value, static_cast<std::size_t>(size));
}

ino_t Inode(const std::string& path) {
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// A replaced file gets what the old one had, through a rename: its extended attributes and
// access list are copied, a capability is not, and a folder's default list does not add one the
// old file lacked.
TEST(ReplacingFile, AttributesAndAccessListsGoWithTheRename) {
    TempFolder probe;
    const std::string probeFile = probe / "probe";
    WriteFileBytes(probeFile, "x");
    if (setxattr(probeFile.c_str(), "user.probe", "1", 1, 0) != 0) {
        GTEST_SKIP() << "the temp folder's file system keeps no user attributes";
    }
    if (setxattr(probe.String().c_str(), kDefaultList, AccessListBytes(kOtherUser).data(),
                 AccessListBytes(kOtherUser).size(), 0) != 0) {
        GTEST_SKIP() << "the temp folder's file system keeps no access lists";
    }
    struct Case {
        const char* name;
        bool folderDefault;  // the folder has a default access list
        bool accessList;     // the old file has an access list
        bool capability;     // the old file has a capability (root only)
    };
    const Case cases[] = {
        {"user attribute and access list", false, true, false},
        {"folder with a default list, file with its own", true, true, false},
        {"folder with a default list, file without one", true, false, false},
        {"capability", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.capability && geteuid() != 0) continue;  // only root gives files capabilities
        TempFolder dir;
        const std::string path = dir / "site.ini";
        WriteFileBytes(path, "old");
        chmod(path.c_str(), 0640);
        ASSERT_EQ(setxattr(path.c_str(), "user.origin", "kept", 4, 0), 0);
        const std::string list = AccessListBytes(kOtherUser);
        if (c.accessList) {
            ASSERT_EQ(setxattr(path.c_str(), kAccessList, list.data(), list.size(), 0), 0);
        }
        if (c.folderDefault) {
            ASSERT_EQ(setxattr(dir.String().c_str(), kDefaultList, list.data(), list.size(), 0), 0);
        }
        if (c.capability) {
            const std::string capability = CapabilityBytes();
            ASSERT_EQ(setxattr(path.c_str(), "security.capability", capability.data(),
                               capability.size(), 0),
                      0);
        }
        const std::string listBefore = Attribute(path, kAccessList);
        const ino_t before = Inode(path);

        ReplacingFile file;
        ASSERT_TRUE(file.Open(path, ReplacingFile::Durability::Synced));
        EXPECT_FALSE(file.InPlace());
        ASSERT_TRUE(file.Write("new", 3));
        ASSERT_TRUE(file.Commit());

        EXPECT_EQ(ReadFileBytes(path), "new");
        EXPECT_NE(Inode(path), before);  // replaced by a rename
        EXPECT_EQ(Attribute(path, "user.origin"), "kept");
        EXPECT_EQ(Attribute(path, kAccessList), listBefore);
        EXPECT_EQ(Attribute(path, "security.capability"), "<none>");
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0640u);
        EXPECT_EQ(EntryCount(dir), 1u);
    }
}

// The temporary beside a file being replaced has the old file's owner and permissions before
// the first new byte goes in: a reader the old file kept out cannot open it meanwhile.
TEST(ReplacingFile, TheTemporaryIsClosedToOthersBeforeItsFirstByte) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the old file another owner";
    for (const mode_t mode : {0600u, 0640u}) {
        SCOPED_TRACE(mode);
        TempFolder dir;
        const std::string path = dir / "secret.ini";
        WriteFileBytes(path, "old");
        ASSERT_EQ(chown(path.c_str(), kOtherUser, kOtherGroup), 0);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ReplacingFile file;
        ASSERT_TRUE(file.Open(path));
        struct stat temporary;
        ASSERT_EQ(fstat(file.Descriptor(), &temporary), 0);
        EXPECT_EQ(temporary.st_size, 0);
        EXPECT_EQ(temporary.st_mode & 07777, mode);
        EXPECT_EQ(temporary.st_uid, kOtherUser);
        EXPECT_EQ(temporary.st_gid, kOtherGroup);
    }
}

// An ordinary user replacing its own files: the setuid bit goes, an 0600 file stays 0600, and
// its temporary is 0600 from the start.
TEST(ReplacingFile, AnOrdinaryUsersOwnFilesKeepTheirModeLessSetuid) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to switch to an ordinary user";
    TempFolder dir;
    ASSERT_EQ(chown(dir.String().c_str(), kNobody, kNobody), 0);
    const std::string program = dir / "tool";
    const std::string secret = dir / "secret.ini";
    // Exit codes: 0 written as expected, else the step that failed.
    const int result = RunAsCode(kNobody, [&]() -> int {
        umask(022);
        WriteFileBytes(program, "old program");
        WriteFileBytes(secret, "old secret");
        if (chmod(program.c_str(), 04755) != 0 || chmod(secret.c_str(), 0600) != 0) return 10;
        if (WriteWhole(program, "new program") != 0) return 11;
        ReplacingFile file;
        if (!file.Open(secret)) return 12;
        struct stat temporary;
        if (fstat(file.Descriptor(), &temporary) != 0 || (temporary.st_mode & 07777) != 0600) {
            return 13;
        }
        if (!file.Write("new secret", 10) || !file.Commit()) return 14;
        return 0;
    });
    ASSERT_EQ(result, 0);
    struct stat status;
    ASSERT_EQ(stat(program.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    EXPECT_EQ(status.st_uid, kNobody);
    ASSERT_EQ(stat(secret.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(program), "new program");
    EXPECT_EQ(ReadFileBytes(secret), "new secret");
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

// A file with a second name written in place under a file-size limit, in a process whose signals
// are set as the console sets them: no write past the limit ends it. Where the old bytes cannot be
// kept aside (they alone pass the limit) or the overwrite passes it, the write fails and both
// names keep every old byte.
TEST(ReplacingFile, AWriteInPlaceUnderAFileSizeLimitFailsWithoutEndingTheProcess) {
    struct Case {
        const char* name;
        std::size_t oldSize;
        std::size_t newSize;
        rlim_t limit;
        rlim_t limitAtRename;  // lowered between Finish and Rename; 0: unchanged
        int error;             // 0: written
    };
    const Case cases[] = {
        {"16 KiB replaced by 8 KiB: the old bytes cannot be kept", 16384, 8192, 12000, 0, EFBIG},
        {"8 KiB replaced by 16 KiB: the new bytes pass the limit", 8192, 16384, 12000, 0, EFBIG},
        {"the overwrite passes a limit lowered meanwhile", 4096, 8192, 12000, 6000, EFBIG},
        {"8 KiB replaced by 4 KiB: everything fits", 8192, 4096, 12000, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        const std::string path = dir / "image.bin";
        const std::string old(c.oldSize, 'o');
        const std::string fresh(c.newSize, 'n');
        WriteFileBytes(path, old);
        std::filesystem::create_hard_link(path, dir / "other.bin");

        const auto end = testing_support::RunUnderWriteLimit(c.limit, [&] {
            ReplacingFile file;
            if (!file.Open(path) || !file.InPlace()) return 200;
            if (!file.Write(fresh.data(), fresh.size()) || !file.Finish()) return errno;
            if (c.limitAtRename != 0) {
                rlimit lower{};
                getrlimit(RLIMIT_FSIZE, &lower);
                lower.rlim_cur = c.limitAtRename;
                if (setrlimit(RLIMIT_FSIZE, &lower) != 0) return 201;
            }
            return file.Replace() ? 0 : errno;
        });

        EXPECT_EQ(end.signal, 0) << "ended by signal " << end.signal;
        EXPECT_EQ(end.code, c.error);
        const std::string& expected = c.error == 0 ? fresh : old;
        for (const std::string name : {"image.bin", "other.bin"}) {
            const std::string bytes = ReadFileBytes(dir / name);
            EXPECT_TRUE(bytes == expected)
                << name << " holds " << bytes.size() << " bytes, "
                << std::count(bytes.begin(), bytes.end(), 'n') << " of them new";
        }
        EXPECT_EQ(EntryCount(dir), 2u);
    }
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

// A dump list with a second name, written in place under a file-size limit it would pass: the
// failure is told and both names keep every old byte.
TEST(TextFileWriter, AFileWrittenInPlacePastTheSizeLimitKeepsItsOldBytes) {
    TempFolder dir;
    const std::string path = dir / "dump.txt";
    std::string old;
    for (int line = 0; old.size() < 8192; ++line)
        old += "old line " + std::to_string(line) + "\r\n";
    WriteFileBytes(path, old);
    std::filesystem::create_hard_link(path, dir / "other.txt");
    TextFileWriter writer;
    {
        WriteLimit limit(12000);
        ASSERT_TRUE(writer.Open(path, TextFileWriter::Mode::Truncate));
        for (int line = 0; line < 1024; ++line) writer.WriteLine("0000: 00 01 02 03");  // 16 KiB
        EXPECT_FALSE(writer.Close());
    }
    EXPECT_EQ(ReadFileBytes(path), old);
    EXPECT_EQ(ReadFileBytes(dir / "other.txt"), old);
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
    // Both written in place (second names): the record's overwrite fails once the data file's is
    // done, and the data file's old bytes are written back.
    std::filesystem::create_hard_link(data, dir / "data.link");
    std::filesystem::create_hard_link(management, dir / "management.link");
    {
        ReplacingFile first;
        ReplacingFile second;
        Stage(first, data, "new data, longer");
        Stage(second, management, std::string(4096, 'r'));
        ASSERT_TRUE(first.InPlace() && second.InPlace());
        WriteLimit limit(1024);
        EXPECT_EQ(platform::files::ReplaceBoth(first, second),
                  platform::files::PairFailure::Second);
        EXPECT_EQ(errno, EFBIG);
    }
    EXPECT_EQ(ReadFileBytes(data), "old data");
    EXPECT_EQ(ReadFileBytes(management), "old record");
    std::filesystem::remove(dir / "data.link");
    std::filesystem::remove(dir / "management.link");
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
