/*
 * Tests the platform::files layer, ExclusiveFile and the other readers that share its rules. Files
 * are prepared and checked through support helpers and raw system calls, so results are seen
 * without going through the layer under test. Paths handed to the layer are CP932 and must land on
 * disk as UTF-8, and listed names come back as CP932. Missing path components resolve ignoring
 * ASCII case only. Each test owns a TempFolder. TrashTest points XDG_DATA_HOME into its folder in
 * SetUp and restores or unsets it in TearDown, so trashed items land there.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/text_file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"
#include "support/within_time.h"
#include "support/write_limit.h"

namespace {

namespace files = platform::files;
using files::Entries;
using files::ExclusiveFile;
using files::Kind;
using files::OpenMode;
using files::OpenResult;
using testing_support::ReadFileBytes;
using testing_support::TempFolder;
using testing_support::UniqueName;
using testing_support::WriteFileBytes;

// UTF-8 bytes of a u8 literal (narrow literals of this program are CP932).
std::string Utf8(std::u8string_view text) { return std::string(text.begin(), text.end()); }

// Raw file access by the system's own (UTF-8) path, bypassing the layer under test.
bool RawExists(const std::string& systemPath) {
    struct stat status;
    // lstat, not stat, so a link counts as present even when its target is missing; this lets
    // tests see whether a link itself was made or copied.
    return lstat(systemPath.c_str(), &status) == 0;
}

void SetModified(const std::string& systemPath, std::int64_t seconds) {
    // Access and modification times are both set to the same whole second with zero nanoseconds,
    // so modifiedSeconds can be compared exactly.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, systemPath.c_str(), times, 0), 0);
}

TEST(Files, KindSizeAndTime) {
    TempFolder dir;
    WriteFileBytes(dir / "file.bin", std::string(1234, 'x'));
    SetModified(dir / "file.bin", 4102412399);  // beyond 32-bit time
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(symlink("file.bin", (dir / "link").c_str()), 0);
    // Relative targets resolve against the link's own folder: link reaches file.bin, while
    // dangling reaches nothing.
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);

    const files::Info info = files::GetInfo(dir / "file.bin");
    EXPECT_EQ(info.kind, Kind::File);
    EXPECT_EQ(info.size, 1234u);
    EXPECT_EQ(info.modifiedSeconds, 4102412399);

    struct Case {
        std::string name;
        Kind kind;
    };
    // GetKind is expected to follow links: link reports its target's kind, a dangling link is
    // Missing, and a FIFO is Other.
    const Case cases[] = {{"file.bin", Kind::File},    {"folder", Kind::Folder},
                          {"pipe", Kind::Other},       {"link", Kind::File},
                          {"dangling", Kind::Missing}, {"missing", Kind::Missing}};
    for (const Case& c : cases) EXPECT_EQ(files::GetKind(dir / c.name), c.kind) << c.name;
    EXPECT_TRUE(files::IsFile(dir / "file.bin"));
    EXPECT_FALSE(files::IsFile(dir / "folder"));
    EXPECT_TRUE(files::IsFolder(dir / "folder"));
    EXPECT_FALSE(files::Exists(dir / "missing"));
    // An empty path must not be taken as the current folder.
    EXPECT_FALSE(files::Exists(""));
}

TEST(Files, Cp932PathsBecomeUtf8OnDiskAndNamesComeBackAsCp932) {
    TempFolder dir;
    // The CP932 name passed in must appear on disk as the UTF-8 bytes of the same characters,
    // which RawExists checks by system path.
    ASSERT_TRUE(files::MakeFolder(dir / "表示"));
    EXPECT_TRUE(RawExists(dir / Utf8(u8"表示")));
    ExclusiveFile created;
    ASSERT_EQ(created.Open(dir / "表示/ソフト.csv", OpenMode::CreateOrOpen), OpenResult::Opened);
    EXPECT_TRUE(RawExists(dir / Utf8(u8"表示/ソフト.csv")));
    // "*.CSV" matches "ソフト.csv" because ASCII case is ignored, and the name is listed in CP932
    // again.
    EXPECT_EQ(files::List(dir / "表示", "*.CSV", Entries::Files),
              std::vector<std::string>{"ソフト.csv"});
    EXPECT_EQ(files::List(dir.String(), "*", Entries::Folders), std::vector<std::string>{"表示"});
}

TEST(Files, MissingNamesResolveIgnoringAsciiCaseOnly) {
    TempFolder dir;
    ASSERT_EQ(mkdir((dir / "Site").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir / "Site/INI").c_str(), 0777), 0);
    WriteFileBytes(dir / "Site/INI/Setup.Ini", "content");
    WriteFileBytes(dir / Utf8(u8"ア.txt"), "katakana a");  // CP932 83 41: trail byte 'A'

    // Each component is matched against its folder's entries in turn: site to Site, ini to INI,
    // SETUP.INI to Setup.Ini.
    EXPECT_EQ(files::ResolveCase(dir / "site/ini/SETUP.INI"), dir / "Site/INI/Setup.Ini");
    EXPECT_TRUE(files::IsFile(dir / "site/ini/setup.ini"));
    EXPECT_TRUE(files::IsFolder(dir / "SITE/ini"));
    // A missing leaf below a resolved folder keeps the caller's spelling.
    EXPECT_EQ(files::ResolveCase(dir / "site/Ini/new.txt"), dir / "Site/INI/new.txt");
    // ャ (83 61) differs from ア (83 41) only in the case of its trail byte: not the same name.
    EXPECT_FALSE(files::Exists(dir / "\x83\x61.txt"));
    // Here the CP932 bytes match exactly and only the ASCII extension differs in case, so ア.txt is
    // found.
    EXPECT_TRUE(files::Exists(dir / "\x83\x41.TXT"));

    // The exact name wins over a case variant.
    WriteFileBytes(dir / "Site/INI/setup.ini", "exact");
    EXPECT_EQ(files::ResolveCase(dir / "Site/INI/setup.ini"), dir / "Site/INI/setup.ini");
    // With several case variants the first in byte order is taken.
    ASSERT_TRUE(files::Rename(dir / "site/ini/SETUP.INI", dir / "site/ini/moved.ini"));
    EXPECT_EQ(files::List(dir / "site/ini", "*", Entries::Files),
              (std::vector<std::string>{"moved.ini", "setup.ini"}));
    // moved.ini holds "content", not "exact", which proves that Setup.Ini was moved and setup.ini
    // was left alone.
    EXPECT_EQ(ReadFileBytes(dir / "Site/INI/moved.ini"), "content");
}

TEST(Files, NamesThatAreNotUtf8StayReachable) {
    TempFolder dir;
    // Latin-1 "é" and "ﾀｯ"-looking overlong bytes: neither is valid UTF-8.
    const std::string rawNames[] = {"caf\xE9.txt", "\xC0\xAF.txt"};
    for (const std::string& raw : rawNames) WriteFileBytes(dir / raw, raw);
    // Each listed name must lead back to the same file when passed into the layer again; the test
    // does not fix what form that name takes.
    const std::vector<std::string> listed = files::List(dir.String(), "*.txt", Entries::Files);
    ASSERT_EQ(listed.size(), 2u);
    for (const std::string& name : listed) {
        EXPECT_TRUE(files::IsFile(dir / name)) << name;
        std::string copy = dir / (name + ".copy");
        ASSERT_TRUE(files::CopyFile(dir / name, copy));
        // Both sides are read through SystemPath, the on-disk form of a layer path, so the copy is
        // compared byte for byte with its source.
        EXPECT_EQ(ReadFileBytes(files::SystemPath(copy)),
                  ReadFileBytes(files::SystemPath(dir / name)));
    }
}

TEST(Files, MakeDeleteAndRename) {
    TempFolder dir;
    EXPECT_TRUE(files::MakeFolderChain(dir / "a/b/c"));
    EXPECT_TRUE(files::IsFolder(dir / "a/b/c"));
    EXPECT_TRUE(files::MakeFolderChain(dir / "A/b/c/"));  // existing chain, case resolved
    EXPECT_FALSE(files::MakeFolder(dir / "a"));           // exists already
    WriteFileBytes(dir / "file", "x");
    // A chain that runs through a regular file must fail rather than treat the file as a folder.
    EXPECT_FALSE(files::MakeFolderChain(dir / "file/sub"));

    EXPECT_FALSE(files::Delete(dir / "a"));  // not empty
    EXPECT_TRUE(files::Delete(dir / "a/b/c"));
    EXPECT_TRUE(files::Delete(dir / "file"));
    // Deleting what is already gone reports failure.
    EXPECT_FALSE(files::Delete(dir / "file"));

    WriteFileBytes(dir / "a/b/one", "1");
    WriteFileBytes(dir / "two", "2");
    EXPECT_TRUE(files::Rename(dir / "two", dir / "a/b/one"));  // replaces the file
    EXPECT_EQ(ReadFileBytes(dir / "a/b/one"), "2");
    // two was moved away above, so renaming it again fails.
    EXPECT_FALSE(files::Rename(dir / "two", dir / "three"));
    EXPECT_TRUE(files::DeleteTree(dir / "a"));
    EXPECT_FALSE(RawExists(dir / "a"));
    // DeleteTree of a missing path also reports failure.
    EXPECT_FALSE(files::DeleteTree(dir / "a"));
}

TEST(Files, CopyFileOverwritesKeepsTimeAndNeverEmptiesItself) {
    TempFolder dir;
    WriteFileBytes(dir / "src", "new contents");
    SetModified(dir / "src", 1000000000);
    // The destination is longer than the source, so a copy that left the old tail in place would
    // show.
    WriteFileBytes(dir / "dst", "old and longer contents");
    ASSERT_TRUE(files::CopyFile(dir / "src", dir / "dst"));
    EXPECT_EQ(ReadFileBytes(dir / "dst"), "new contents");
    // The source's modification time, 1000000000, must be carried over to the copy.
    EXPECT_EQ(files::GetInfo(dir / "dst").modifiedSeconds, 1000000000);

    EXPECT_FALSE(files::CopyFile(dir / "src", dir / "SRC"));  // the same file by another name
    // SRC resolves to src itself. The refused copy must not have emptied or truncated it.
    EXPECT_EQ(ReadFileBytes(dir / "src"), "new contents");
    EXPECT_FALSE(files::CopyFile(dir / "missing", dir / "x"));
    // A copy from a missing source must leave no empty target behind.
    EXPECT_FALSE(RawExists(dir / "x"));
    // CopyFile does not create missing parent folders of its target.
    EXPECT_FALSE(files::CopyFile(dir / "src", dir / "no/such/folder"));
}

TEST(Files, PatternsMatchLikeWindowsListings) {
    struct Case {
        std::string name;
        std::string pattern;
        bool matches;
    };
    const Case cases[] = {
        {"data.csv", "*.csv", true},
        {"DATA.CSV", "*.csv", true},
        {"data.csv.bak", "*.csv", false},
        {"data.csvx", "*.csv", false},
        {"README", "*.*", true},
        {"a.b.c", "*.*", true},
        {"README", "*", true},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a表c", "a?c", true},  // '?' is one whole character
        {"表", "?", true},
        {"表", "??", false},
        {"x.bin", "X.BIN", true},
        {"\x83\x61", "\x83\x41", false},
        {"img-00000003-RP.mng", "*-RP.mng", true},
        {"abcabd", "*abd", true},
        {"", "*", true},
    };
    for (const Case& c : cases) {
        // Matching "abcabd" against "*abd" needs '*' to cover "ab" instead of stopping at the
        // first "ab", so the matcher has to retry later positions.
        EXPECT_EQ(files::MatchesPattern(c.name, c.pattern), c.matches)
            << c.name << " ~ " << c.pattern;
    }
}

TEST(Files, ListingsAreSortedAndSeparateFilesFromFolders) {
    TempFolder dir;
    for (const char* name : {"b.csv", "A.CSV", "c.txt", "a.csv.bak"})
        WriteFileBytes(dir / name, "");
    for (const char* name : {"sub2", "Sub1"}) mkdir((dir / name).c_str(), 0777);
    ASSERT_EQ(symlink("sub2", (dir / "linked").c_str()), 0);

    // "*.csv" must match the whole name, so a.csv.bak is left out and c.txt does not match.
    EXPECT_EQ(files::List(dir.String(), "*.csv", Entries::Files),
              (std::vector<std::string>{"A.CSV", "b.csv"}));
    // A.CSV (0x41) comes before a.csv.bak (0x61), so listings are sorted by byte value, not by
    // case-folded name.
    EXPECT_EQ(files::List(dir.String(), "*", Entries::Files),
              (std::vector<std::string>{"A.CSV", "a.csv.bak", "b.csv", "c.txt"}));
    // linked, a link to sub2, is listed among the folders. The order Sub1, linked, sub2 again
    // follows the bytes.
    EXPECT_EQ(files::List(dir.String(), "*.*", Entries::Folders),
              (std::vector<std::string>{"Sub1", "linked", "sub2"}));
    // A missing folder yields an empty listing rather than an error.
    EXPECT_TRUE(files::List(dir / "missing", "*", Entries::Files).empty());
}

TEST(Files, CopyFolderContentsCopiesTreesAndCreatesTheTarget) {
    TempFolder dir;
    files::MakeFolderChain(dir / "from/sub/deep");
    WriteFileBytes(dir / "from/top.txt", "top");
    WriteFileBytes(dir / "from/sub/deep/leaf.txt", "leaf");
    SetModified(dir / "from/top.txt", 1234567890);
    files::MakeFolderChain(dir / "to");
    WriteFileBytes(dir / "to/top.txt", "stale");
    // extra.txt exists only in the target, to show that the copy merges into the folder instead of
    // replacing it.
    WriteFileBytes(dir / "to/extra.txt", "kept");

    ASSERT_TRUE(files::CopyFolderContents(dir / "from", dir / "to"));
    EXPECT_EQ(ReadFileBytes(dir / "to/top.txt"), "top");
    // Files copied inside a tree keep their time as single copies do.
    EXPECT_EQ(files::GetInfo(dir / "to/top.txt").modifiedSeconds, 1234567890);
    EXPECT_EQ(ReadFileBytes(dir / "to/sub/deep/leaf.txt"), "leaf");
    EXPECT_EQ(ReadFileBytes(dir / "to/extra.txt"), "kept");

    ASSERT_TRUE(files::CopyFolderContents(dir / "from", dir / "new/site"));  // made on the way
    EXPECT_EQ(ReadFileBytes(dir / "new/site/sub/deep/leaf.txt"), "leaf");
    // A missing source fails before any part of the target chain is made.
    EXPECT_FALSE(files::CopyFolderContents(dir / "missing", dir / "other"));
    EXPECT_FALSE(RawExists(dir / "other"));
}

TEST(Files, CopyFolderContentsIntoItsOwnSubfolderEnds) {
    TempFolder dir;
    files::MakeFolderChain(dir / "site/backup");
    WriteFileBytes(dir / "site/a.txt", "a");
    // The target lies inside the source, so the copy must stop instead of copying backup into
    // itself again; no backup/backup may appear.
    ASSERT_TRUE(files::CopyFolderContents(dir / "site", dir / "site/backup"));
    EXPECT_EQ(ReadFileBytes(dir / "site/backup/a.txt"), "a");
    EXPECT_FALSE(RawExists(dir / "site/backup/backup"));
}

TEST(Files, CopiesReadThroughLinksAndWriteOnlyRealFiles) {
    TempFolder dir;
    TempFolder outside;
    WriteFileBytes(outside / "page.csv", "linked page");
    files::MakeFolderChain(outside / "images");
    WriteFileBytes(outside / "images/a.bin", "image");
    files::MakeFolderChain(dir / "from/sub");
    ASSERT_EQ(symlink((outside / "page.csv").c_str(), (dir / "from/page.csv").c_str()), 0);
    ASSERT_EQ(symlink((outside / "images").c_str(), (dir / "from/images").c_str()), 0);
    // up reaches from, the parent of sub, so following it would copy from into itself without end.
    ASSERT_EQ(symlink("..", (dir / "from/sub/up").c_str()), 0);  // back up the tree
    ASSERT_EQ(symlink("nowhere", (dir / "from/dangling").c_str()), 0);

    // The loop and the dangling link are not copied; everything else is, as real files.
    EXPECT_FALSE(files::CopyFolderContents(dir / "from", dir / "to"));
    struct stat status;
    ASSERT_EQ(lstat((dir / "to/page.csv").c_str(), &status), 0);
    // lstat with S_ISREG confirms the copy is a regular file holding the linked bytes, not a new
    // link.
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(ReadFileBytes(dir / "to/page.csv"), "linked page");
    ASSERT_EQ(lstat((dir / "to/images").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(ReadFileBytes(dir / "to/images/a.bin"), "image");
    EXPECT_TRUE(RawExists(dir / "to/sub"));
    EXPECT_FALSE(RawExists(dir / "to/sub/up"));
    EXPECT_FALSE(RawExists(dir / "to/dangling"));

    // A link where a copy goes is never written through, neither a file nor a folder.
    WriteFileBytes(outside / "victim", "keep");
    ASSERT_EQ(symlink((outside / "victim").c_str(), (dir / "file-link").c_str()), 0);
    // file-link reaches victim outside the tree; the copy must fail instead of writing into
    // victim.
    EXPECT_FALSE(files::CopyFile(dir / "to/page.csv", dir / "file-link"));
    files::MakeFolderChain(dir / "into");
    ASSERT_EQ(symlink(outside.String().c_str(), (dir / "into/images").c_str()), 0);
    // into/images reaches the outside folder, so writing to/images/a.bin through it would create
    // outside/a.bin, which must stay absent.
    EXPECT_FALSE(files::CopyFolderContents(dir / "to", dir / "into"));
    EXPECT_EQ(ReadFileBytes(outside / "victim"), "keep");
    EXPECT_FALSE(RawExists(outside / "a.bin"));
}

TEST(Files, AFailedCopyLeavesTheOldFileAndNoTemporary) {
    TempFolder dir;
    WriteFileBytes(dir / "big", std::string(65536, 'n'));
    WriteFileBytes(dir / "old", "old contents");
    {
        // Within this scope, copying 65536 bytes must fail. The limit object ends at the closing
        // brace, before the checks below.
        testing_support::WriteLimit disk(4096);
        EXPECT_FALSE(files::CopyFile(dir / "big", dir / "old"));
    }
    EXPECT_EQ(ReadFileBytes(dir / "old"), "old contents");
    // Only big and old remain: the failed copy left no temporary file in the folder.
    EXPECT_EQ(files::List(dir.String(), "*", Entries::Files),
              (std::vector<std::string>{"big", "old"}));
}

// Points the trash at a temporary folder for one test.
class TrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* saved = getenv("XDG_DATA_HOME");
        // An unset variable is kept apart from one set to empty, so TearDown restores exactly what
        // was there.
        saved_ = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
        // The third argument 1 overwrites any existing value, so the trash lands under this test's
        // own folder.
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
    }
    void TearDown() override {
        if (saved_) {
            setenv("XDG_DATA_HOME", saved_->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    TempFolder dir_;
    std::optional<std::string> saved_;
};

TEST_F(TrashTest, MovesItemsIntoTheTrashWithRestoreInformation) {
    // TrashFolder is derived from XDG_DATA_HOME as its Trash subfolder.
    EXPECT_EQ(files::TrashFolder(), dir_ / "data/Trash");
    files::MakeFolderChain(dir_ / "site 1/img");
    WriteFileBytes(dir_ / "site 1/img/a.bin", "image");

    ASSERT_TRUE(files::MoveToTrash(dir_ / "site 1"));
    EXPECT_FALSE(RawExists(dir_ / "site 1"));
    EXPECT_EQ(ReadFileBytes(dir_ / "data/Trash/files/site 1/img/a.bin"), "image");
    const std::string info = ReadFileBytes(dir_ / "data/Trash/info/site 1.trashinfo");
    // The info file must begin with the header and a Path line in which the space in "site 1" is
    // encoded as %20. rfind at position 0 returning 0 is a starts-with test.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir_.String() + "/site%201\nDeletionDate=", 0), 0u)
        << info;

    // A second item of the same name gets a name of its own; nothing is overwritten.
    WriteFileBytes(dir_ / "site 1", "a file now");
    ASSERT_TRUE(files::MoveToTrash(dir_ / "site 1"));
    // The name taken in files gets the suffix .2, and its info file follows the same name.
    EXPECT_EQ(ReadFileBytes(dir_ / "data/Trash/files/site 1.2"), "a file now");
    EXPECT_TRUE(RawExists(dir_ / "data/Trash/info/site 1.2.trashinfo"));
    EXPECT_TRUE(RawExists(dir_ / "data/Trash/files/site 1/img/a.bin"));

    // A Japanese name is percent-encoded in UTF-8.
    WriteFileBytes(dir_ / Utf8(u8"表"), "");
    ASSERT_TRUE(files::MoveToTrash(dir_ / "表"));
    EXPECT_NE(ReadFileBytes(dir_ / Utf8(u8"data/Trash/info/表.trashinfo")).find("/%E8%A1%A8\n"),
              std::string::npos);
}

TEST_F(TrashTest, MissingPathIsNotTrashed) {
    EXPECT_FALSE(files::MoveToTrash(dir_ / "missing"));
    // An item that could not be moved leaves no info file behind.
    EXPECT_FALSE(RawExists(dir_ / "data/Trash/info/missing.trashinfo"));
}

TEST_F(TrashTest, ItemsOnAnotherFileSystemAreCopiedIntoTheTrash) {
    // The item lies in /dev/shm, usually another file system than the temporary folder.
    struct stat trashDevice, itemDevice;
    ASSERT_EQ(stat(dir_.String().c_str(), &trashDevice), 0);
    const std::string item = "/dev/shm/" + UniqueName("trash");
    ASSERT_EQ(mkdir(item.c_str(), 0700), 0);
    ASSERT_EQ(stat(item.c_str(), &itemDevice), 0);
    // An equal st_dev means one file system, so the cross-device case could not be exercised and
    // the test is skipped.
    if (itemDevice.st_dev == trashDevice.st_dev) {
        rmdir(item.c_str());
        GTEST_SKIP() << "no second file system at hand";
    }
    WriteFileBytes(item + "/a.txt", "a");
    const bool trashed = files::MoveToTrash(item);
    const std::string name = item.substr(item.rfind('/') + 1);
    EXPECT_TRUE(trashed);
    // The item must be gone from its place after the move, not only present in the trash.
    EXPECT_FALSE(RawExists(item));
    EXPECT_EQ(ReadFileBytes(dir_ / ("data/Trash/files/" + name + "/a.txt")), "a");
    EXPECT_TRUE(RawExists(dir_ / ("data/Trash/info/" + name + ".trashinfo")));
    // Removes the item in case the move left it behind.
    files::DeleteTree(item);
}

TEST_F(TrashTest, DotNamesAreRefusedAndTheirFoldersStayWhole) {
    // "." and ".." reach a folder through another entry: trashing them would take that folder
    // apart, the more so on another file system, where items are copied and then deleted.
    const std::string item = "/dev/shm/" + UniqueName("trash");
    ASSERT_EQ(mkdir(item.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((item + "/sub").c_str(), 0700), 0);
    WriteFileBytes(item + "/keep.txt", "keep");
    files::MakeFolderChain(dir_ / "local/sub");
    // The paths end in . or .. and cover both a folder on another file system and one on the
    // trash's own.
    for (const std::string& path : {item + "/sub/..", item + "/sub/.", item + "/.",
                                    dir_ / "local/sub/..", dir_ / "local/."}) {
        EXPECT_FALSE(files::MoveToTrash(path)) << path;
    }
    EXPECT_EQ(ReadFileBytes(item + "/keep.txt"), "keep");
    EXPECT_TRUE(RawExists(item + "/sub"));
    EXPECT_TRUE(RawExists(dir_ / "local/sub"));
    // No info file may exist afterwards, so no dot name was even partly trashed.
    EXPECT_TRUE(files::List(dir_ / "data/Trash/info", "*", Entries::Files).empty());
    files::DeleteTree(item);
}

TEST(ExclusiveFile, SecondOpenFailsWhileTheFirstHoldsTheFile) {
    TempFolder dir;
    const std::string path = dir / "image.bin";
    WriteFileBytes(path, "keep me");
    ExclusiveFile first;
    ASSERT_EQ(first.Open(path, OpenMode::Read), OpenResult::Opened);

    for (const OpenMode mode :
         {OpenMode::Read, OpenMode::ReadWrite, OpenMode::CreateOrOpen, OpenMode::Truncate}) {
        ExclusiveFile second;
        // Every mode, Truncate included, is refused while first holds the file, and is reported as
        // Locked rather than Failed.
        EXPECT_EQ(second.Open(path, mode), OpenResult::Locked);
        EXPECT_FALSE(second.IsOpen());
    }
    EXPECT_EQ(ReadFileBytes(path), "keep me");  // a refused truncating open destroyed nothing

    first.Close();
    ExclusiveFile third;
    EXPECT_EQ(third.Open(path, OpenMode::Read), OpenResult::Opened);
    ExclusiveFile moved = std::move(third);  // the lock moves with the descriptor
    // The moved-from object no longer holds the file, while moved still keeps fourth out.
    EXPECT_FALSE(third.IsOpen());
    ExclusiveFile fourth;
    EXPECT_EQ(fourth.Open(path, OpenMode::Read), OpenResult::Locked);
}

TEST(ExclusiveFile, ModesReadWriteAndReportMissingFiles) {
    TempFolder dir;
    ExclusiveFile file;
    EXPECT_EQ(file.Open(dir / "missing", OpenMode::Read), OpenResult::Missing);
    EXPECT_EQ(file.Open(dir / "missing", OpenMode::ReadWrite), OpenResult::Missing);
    // A missing parent folder counts as Missing even for CreateOrOpen, while a folder opened for
    // reading counts as Failed.
    EXPECT_EQ(file.Open(dir / "no/folder", OpenMode::CreateOrOpen), OpenResult::Missing);
    EXPECT_EQ(file.Open(dir.String(), OpenMode::Read), OpenResult::Failed);  // a folder

    ASSERT_EQ(file.Open(dir / "new.bin", OpenMode::CreateOrOpen), OpenResult::Opened);
    EXPECT_TRUE(file.WriteAt(4, "abcd", 4));  // the gap reads as zero
    // Writing 4 bytes at offset 4 grows the file to 8.
    EXPECT_EQ(file.Size(), 8u);
    char buffer[16] = {};
    // Asking for 16 bytes from offset 2 of an 8-byte file returns the 6 that exist: two zero
    // bytes, then abcd.
    EXPECT_EQ(file.ReadAt(2, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), std::string("\0\0abcd", 6));
    // A read past the end returns 0, not an error.
    EXPECT_EQ(file.ReadAt(100, buffer, 4), 0);
    file.Close();

    ASSERT_EQ(file.Open(dir / "new.bin", OpenMode::CreateOrOpen), OpenResult::Opened);
    EXPECT_EQ(file.Size(), 8u);  // kept
    // Open is called on an object that already holds this file, and must still succeed, so the
    // earlier hold must not lock out its own object.
    ASSERT_EQ(file.Open(dir / "new.bin", OpenMode::Truncate), OpenResult::Opened);
    EXPECT_EQ(file.Size(), 0u);
    ASSERT_EQ(file.Open(dir / "new.bin", OpenMode::Read), OpenResult::Opened);
    EXPECT_FALSE(file.WriteAt(0, "x", 1));  // read only
    file.Close();
    // After Close, ReadAt reports -1.
    EXPECT_EQ(file.ReadAt(0, buffer, 1), -1);
}

TEST(ExclusiveFile, WritesNeverFollowALinkButReadsDo) {
    TempFolder dir;
    TempFolder outside;
    const std::string target = outside / "target.bin";
    WriteFileBytes(target, "keep");
    const std::string link = dir / "link.bin";
    const std::string dangling = dir / "dangling.bin";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink((outside / "new.bin").c_str(), dangling.c_str()), 0);
    ExclusiveFile file;
    for (const OpenMode mode : {OpenMode::ReadWrite, OpenMode::CreateOrOpen, OpenMode::Truncate}) {
        // Every writing mode fails on a link, whether or not its target exists, so nothing is
        // created or changed through one.
        EXPECT_EQ(file.Open(link, mode), OpenResult::Failed);
        EXPECT_EQ(file.Open(dangling, mode), OpenResult::Failed);
    }
    EXPECT_EQ(ReadFileBytes(target), "keep");
    EXPECT_FALSE(std::filesystem::exists(outside / "new.bin"));
    // Reading follows the same link that writing refused.
    EXPECT_EQ(file.Open(link, OpenMode::Read), OpenResult::Opened);
}

// Something that is not a regular file stands where the console reads one: every reader refuses
// it at once, as a file it cannot read. A FIFO nobody writes into would block a plain open for
// ever.
TEST(ReadingFiles, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    TempFolder dir;
    const std::string fifo = dir / "pipe.csv";
    ASSERT_TRUE(testing_support::MakeFifo(fifo));
    const std::string device = dir / "device.csv";
    // device is a link to /dev/null, a character device.
    ASSERT_EQ(symlink("/dev/null", device.c_str()), 0);
    const struct {
        const char* name;
        std::function<bool(const std::string&)> refuses;
    } readers[] = {
        {"OpenForReading",
         [&dir](const std::string& path) {
             // What tells the callers apart: a folder, or anything else that is no regular file.
             return files::OpenForReading(path) == -1 &&
                    errno == (path == dir.String() ? EISDIR : ENXIO);
         }},
        {"ExclusiveFile Read",
         [](const std::string& path) {
             ExclusiveFile file;
             return file.Open(path, OpenMode::Read) == OpenResult::Failed;
         }},
        {"ExclusiveFile ReadWrite",
         [](const std::string& path) {
             ExclusiveFile file;
             return file.Open(path, OpenMode::ReadWrite) == OpenResult::Failed;
         }},
        {"TextFileReader",
         [](const std::string& path) {
             platform::TextFileReader reader;
             return !reader.Open(path);
         }},
        {"ReadWholeFile", [](const std::string& path) { return !platform::ReadWholeFile(path); }},
        {"CopyFile",
         [&dir](const std::string& path) { return !files::CopyFile(path, dir / "copy.csv"); }},
        {"DynamicLibrary",
         [](const std::string& path) { return !platform::DynamicLibrary().Load(path); }},
    };
    for (const auto& reader : readers) {
        for (const std::string& path : {fifo, device, dir.String()}) {
            // Each reader is called through ReturnsTrueWithin with a limit of 10, so one that
            // blocks on the FIFO counts as a failure.
            EXPECT_TRUE(
                testing_support::ReturnsTrueWithin(10, [&] { return reader.refuses(path); }))
                << reader.name << " on " << path;
        }
    }
    // CopyFile was refused for every source, so no copy.csv may appear.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "copy.csv"));

    // errno is cleared first so the check below sees only what this call set.
    errno = 0;
    EXPECT_EQ(files::OpenForReading(dir / "missing.csv"), -1);
    // A missing file gives ENOENT, apart from the EISDIR and ENXIO cases above.
    EXPECT_EQ(errno, ENOENT);

    // A regular file reads as before, with blocking reads.
    WriteFileBytes(dir / "page.csv", "a,b\n");
    const int descriptor = files::OpenForReading(dir / "page.csv");
    ASSERT_GE(descriptor, 0);
    // A descriptor for a regular file must not be left non-blocking, and must be close-on-exec so
    // started programs do not inherit it.
    EXPECT_EQ(fcntl(descriptor, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(descriptor, F_GETFD) & FD_CLOEXEC, 0);
    close(descriptor);
    EXPECT_EQ(platform::ReadWholeFile(dir / "page.csv"), "a,b\n");
}

}  // namespace
