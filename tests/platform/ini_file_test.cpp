/*
 * Checks the INI profile functions against files written and read back byte for byte in a
 * temporary folder, so line ends and CP932 bytes reach the code exactly as given. Most tests write
 * a fixture with WriteFile, call ReadProfileString, ReadProfileInt or WriteProfileString on path_,
 * then compare the returned value and, for writes, the whole file afterwards. The cases pin down
 * lookup (case-insensitive names, trimming, quotes, first match wins), double-byte names whose
 * trail bytes look like ASCII, cuts at the capacity, integer parsing and in-place rewriting.
 * Others expect FIFOs, folders, symbolic links and a write that runs out of room to be refused
 * without changing what is on disk.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/within_time.h"
#include "support/write_limit.h"

namespace {

using platform::ReadProfileInt;
using platform::ReadProfileString;
using platform::WriteProfileString;

// Each test gets its own TempFolder, so files and entries from one test never reach another.
class IniFileTest : public ::testing::Test {
  protected:
    void WriteFile(const std::string& content) { testing_support::WriteFileBytes(path_, content); }
    std::string ReadFile() { return testing_support::ReadFileBytes(path_); }
    // Names in the folder: a temporary file left behind shows here.
    std::vector<std::string> EntryNames() const {
        std::vector<std::string> names;
        // directory_iterator yields entries in no set order; callers compare against a single
        // name, so the order never matters.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    testing_support::TempFolder folder_;
    // Built from folder_, which is declared first and is therefore constructed first.
    std::string path_ = folder_ / "test.ini";
};

// CP932 bytes written out, so the test does not depend on how the source is encoded.
const std::string kKatakanaA = "\x83\x41";      // its trail byte is 'A'
// Differs from kKatakanaA only in the case of its trail byte, so folding trail bytes as ASCII
// would make the two keys equal.
const std::string kKatakanaDi = "\x83\x61";     // same lead byte, trail byte 'a'
const std::string kSo = "\x83\x5C";             // trail byte is '\'
const std::string kTenSo = "\x93\x5D\x91\x97";  // "転送": the first trail byte is ']'

// Holds a comment before any section, blanks around keys and values, quoted values, duplicate
// keys, a line without '=', a line ending in LF alone, two sections spelled Alpha and alpha, a
// section name padded with blanks, and a last line with no line end. kKatakanaDi comes before
// kKatakanaA, so a lookup that confuses the two returns the wrong value.
const std::string kReadFixture =
    "; leading comment=not a key\r\n"
    "[Alpha]\r\n"
    "Key1=value1\r\n"
    "  key2 =  spaced value  \r\n"
    "QUOTED=\"  inner  \"\r\n"
    "single='x'\r\n"
    "halfquote=\"abc\r\n"
    "empty=\r\n"
    "blanks=   \t\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "nested=a=b\r\n"
    ";commented=yes\r\n"
    "noequals\r\n"
    "lf=only lf\n" +
    kKatakanaDi + "=wrong character\r\n" + kKatakanaA + "=right character\r\n" + "kanji=" + kSo +
    "\x93\xfa\x96\x7b\r\n"
    "[ beta ]\r\n"
    "key1=beta value\r\n"
    "[alpha]\r\n"
    "late=in the second alpha section\r\n"
    "[last]\r\n"
    "tail=no final line end";

struct ReadCase {
    const char* section;
    std::string key;
    std::string expected;
};

TEST_F(IniFileTest, ReadsValuesOfTheFirstMatchingSectionAndKey) {
    WriteFile(kReadFixture);
    // Rules these rows trace: blanks are trimmed from keys and values. One matching pair of double
    // or single quotes is removed and the blanks inside are kept, while a lone quote stays. Only
    // the first '=' splits, so nested gives a=b. Of the two dup lines, the first wins. late is not
    // found, because [alpha] matches Alpha without regard to case and only the first matching
    // section is searched. [ beta ] is found as beta.
    const ReadCase cases[] = {
        {"Alpha", "Key1", "value1"},
        {"ALPHA", "KEY1", "value1"},
        {"Alpha", "key2", "spaced value"},
        {"Alpha", "quoted", "  inner  "},
        {"Alpha", "single", "x"},
        {"Alpha", "halfquote", "\"abc"},
        {"Alpha", "empty", ""},
        {"Alpha", "blanks", ""},
        {"Alpha", "dup", "first"},
        {"Alpha", "nested", "a=b"},
        {"Alpha", "lf", "only lf"},
        {"Alpha", kKatakanaA, "right character"},
        {"Alpha", "kanji", kSo + "\x93\xfa\x96\x7b"},
        {"beta", "key1", "beta value"},
        {"last", "tail", "no final line end"},
        // Not found: each gives the default.
        {"Alpha", ";commented", "(default)"},
        {"Alpha", "noequals", "(default)"},
        {"Alpha", "late", "(default)"},
        {"Alpha", "missing", "(default)"},
        {"Missing", "Key1", "(default)"},
        {"beta", "Key2", "(default)"},
    };
    for (const ReadCase& c : cases) {
        // Streaming section and key names the failing row.
        EXPECT_EQ(ReadProfileString(c.section, c.key, "(default)", path_), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST_F(IniFileTest, MissingFileGivesTheDefault) {
    // A missing file is not an error: both readers fall back to the caller's default.
    EXPECT_EQ(ReadProfileString("S", "k", "notepad", folder_ / "missing.ini"), "notepad");
    EXPECT_EQ(ReadProfileInt("S", "k", 3000, folder_ / "missing.ini"), 3000);
}

// A FIFO in the place of an INI file reads as a missing file at once and is never replaced.
TEST_F(IniFileTest, AFifoReadsAsMissingWithoutWaitingAndIsNeverWritten) {
    // The calls run inside ReturnsTrueWithin, so a call that blocked on opening the FIFO fails the
    // test instead of hanging it.
    ASSERT_TRUE(testing_support::MakeFifo(path_));
    EXPECT_TRUE(testing_support::ReturnsTrueWithin(10, [this] {
        return ReadProfileString("S", "k", "notepad", path_) == "notepad" &&
               ReadProfileInt("S", "k", 3000, path_) == 3000 &&
               !WriteProfileString("S", "k", "v", path_);
    }));
    // The failed write left the FIFO where it was rather than putting a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_fifo(path_));
}

TEST_F(IniFileTest, CutsValuesAndDefaultsToTheCapacityOnACharacterBoundary) {
    const std::string kanji = "\x93\xfa";  // one double-byte character
    WriteFile("[S]\r\nlong=" + std::string(1500, 'a') + "\r\nedge=" + std::string(1022, 'b') +
              kanji + "\r\nshort=value1\r\n");
    // With no capacity given, 1500 bytes come back as 1023; like the explicit capacities below,
    // the result keeps one byte less than the capacity.
    EXPECT_EQ(ReadProfileString("S", "long", "", path_), std::string(1023, 'a'));
    // 1022 single bytes plus a two-byte character need 1024 bytes, one more than fits. The
    // character is dropped whole rather than split, leaving 1022.
    EXPECT_EQ(ReadProfileString("S", "edge", "", path_), std::string(1022, 'b'));
    // Capacity 4 leaves room for 3 bytes, so value1 becomes val. Defaults are cut the same way,
    // and capacity 0 gives an empty string.
    EXPECT_EQ(ReadProfileString("S", "short", "", path_, 4), "val");
    EXPECT_EQ(ReadProfileString("S", "missing", "default", path_, 4), "def");
    EXPECT_EQ(ReadProfileString("S", "short", "", path_, 0), "");
}

TEST_F(IniFileTest, ReadsIntegersAsSignAndDecimalDigits) {
    WriteFile(
        "[S]\r\nplain=42\r\nnegative=-17\r\nplus=+5\r\ntrailing=12abc\r\nletters=abc\r\n"
        "blanks=  7  \r\nquoted=\"9\"\r\nhex=0x10\r\noctal=010\r\nsign=-\r\nempty=\r\n"
        "min=-2147483648\r\nwraps=4294967296\r\n");
    // Each value is read as an optional sign and decimal digits up to the first other character:
    // 12abc gives 12, 0x10 stops at the x and gives 0, and 010 is decimal 10. Quotes are stripped
    // first, so "9" gives 9. An empty value gives the default, as a missing key does. 4294967296
    // is 2^32 and gives 0, its low 32 bits, instead of clamping.
    const std::pair<const char*, int> cases[] = {
        {"plain", 42},   {"negative", -17}, {"plus", 5},      {"trailing", 12}, {"letters", 0},
        {"blanks", 7},   {"quoted", 9},     {"hex", 0},       {"octal", 10},    {"sign", 0},
        {"empty", 1234}, {"missing", 1234}, {"min", INT_MIN}, {"wraps", 0},
    };
    for (const auto& [key, expected] : cases) {
        EXPECT_EQ(ReadProfileInt("S", key, 1234, path_), expected) << key;
    }
}

// fileExists false means the path stays absent before the write; before and after are the exact
// file bytes.
struct WriteCase {
    const char* name;
    bool fileExists;
    std::string before;
    std::string section;
    std::string key;
    std::string value;
    std::string after;
};

TEST_F(IniFileTest, WritesInPlaceAndKeepsEveryOtherByte) {
    const std::string kSection = "\x90\xdd\x92\xe8";  // two double-byte characters
    // Rules these rows trace: a replaced line is rewritten as the key's own spelling, '=' and the
    // new value, so '  B = 2 ' becomes B=9. Section and key match without regard to case. A new
    // key goes after the section's last non-blank line, landing after '; note' and before the
    // blank line. New lines end in CRLF, and a last line without a line end gets one first.
    // Untouched LF lines stay LF.
    const WriteCase cases[] = {
        {"creates the file", false, "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"fills an empty file", true, "", "S", "k", "v", "[S]\r\nk=v\r\n"},
        {"replaces in place, keeping the key's spelling", true,
         "; c\r\n[S]\r\nA=1\r\n  B = 2 \r\n[T]\r\nB=3\r\n", "s", "b", "9",
         "; c\r\n[S]\r\nA=1\r\nB=9\r\n[T]\r\nB=3\r\n"},
        {"replaces only the first duplicate", true, "[S]\r\nk=1\r\nk=2\r\n", "S", "k", "new",
         "[S]\r\nk=new\r\nk=2\r\n"},
        {"adds to its section before the blank line", true,
         "[S]\r\na=1\r\n; note\r\n\r\n[T]\r\nb=2\r\n", "S", "c", "3",
         "[S]\r\na=1\r\n; note\r\nc=3\r\n\r\n[T]\r\nb=2\r\n"},
        {"adds to an empty section", true, "[S]\r\n[T]\r\n", "S", "a", "1",
         "[S]\r\na=1\r\n[T]\r\n"},
        {"adds after a last line without line end", true, "[S]\r\na=1", "S", "c", "3",
         "[S]\r\na=1\r\nc=3\r\n"},
        {"appends a new section", true, "[S]\r\na=1\r\n", "T", "b", "2",
         "[S]\r\na=1\r\n[T]\r\nb=2\r\n"},
        {"appends a section after a last line without line end", true, "x", "T", "b", "2",
         "x\r\n[T]\r\nb=2\r\n"},
        {"keeps line feed lines as they are", true, "[S]\nb=1\nc=2\n", "S", "b", "5",
         "[S]\nb=5\nc=2\n"},
        {"writes into the first matching section only", true, "[S]\r\na=1\r\n[S]\r\nk=old\r\n", "S",
         "k", "new", "[S]\r\na=1\r\nk=new\r\n[S]\r\nk=old\r\n"},
        {"passes CP932 through", true, "[" + kSection + "]\r\n" + kSo + "=" + kSo + "\r\n",
         kSection, kSo, kKatakanaA + kSo,
         "[" + kSection + "]\r\n" + kSo + "=" + kKatakanaA + kSo + "\r\n"},
        {"finds a section whose name holds a trail byte ']'", true,
         "[" + kTenSo + "]\r\nk=1\r\n[T]\r\n", kTenSo, "k", "2",
         "[" + kTenSo + "]\r\nk=2\r\n[T]\r\n"},
    };
    for (const WriteCase& c : cases) {
        // Removed first, so each case starts from its own before state, including no file at all.
        std::filesystem::remove(path_);
        if (c.fileExists) {
            WriteFile(c.before);
        }
        EXPECT_TRUE(WriteProfileString(c.section, c.key, c.value, path_)) << c.name;
        EXPECT_EQ(ReadFile(), c.after) << c.name;
        // Reading back checks that the written bytes parse to the same value.
        EXPECT_EQ(ReadProfileString(c.section, c.key, "(default)", path_), c.value) << c.name;
    }
}

TEST_F(IniFileTest, WritingFailsWhereNoFileCanBeReadOrMade) {
    // Folders on the way are not created.
    EXPECT_FALSE(WriteProfileString("S", "k", "v", folder_ / "no/such/folder/x.ini"));
    // A path that exists but reads as no file is never replaced.
    std::filesystem::create_directory(folder_ / "folder.ini");
    // A folder at the path counts as a file that cannot be read.
    EXPECT_FALSE(WriteProfileString("S", "k", "v", folder_ / "folder.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.Path() / "folder.ini"));
}

TEST_F(IniFileTest, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
    // The 2000-byte comment line makes the rewritten file larger than the 1024-byte limit set
    // below.
    const std::string before = "[S]\r\nk=old\r\n" + std::string(2000, ';') + "\r\n";
    WriteFile(before);
    {
        // Kept in its own block, so its destructor runs before the file is checked.
        testing_support::WriteLimit disk(1024);  // the rewritten file does not fit
        EXPECT_FALSE(WriteProfileString("S", "k", "new", path_));
    }
    EXPECT_EQ(ReadFile(), before);
    // Only test.ini remains, so no temporary file was left beside it.
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"test.ini"});
}

TEST_F(IniFileTest, AFileThatIsASymbolicLinkIsReadButNeverWritten) {
    testing_support::TempFolder outside;
    const std::string target = outside / "elsewhere.ini";
    testing_support::WriteFileBytes(target, "[S]\r\nk=linked\r\n");
    ASSERT_EQ(symlink(target.c_str(), path_.c_str()), 0);
    // Reads follow the link to its target.
    EXPECT_EQ(ReadProfileString("S", "k", "", path_), "linked");
    EXPECT_FALSE(WriteProfileString("S", "k", "new", path_));
    // The refusal is reported through errno as ELOOP.
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(testing_support::ReadFileBytes(target), "[S]\r\nk=linked\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    // The link was neither replaced by a regular file nor joined by a temporary one.
    EXPECT_EQ(EntryNames(), std::vector<std::string>{"test.ini"});
}

}  // namespace

// Readers keep a parsed copy of the file; every change of it must be seen.
TEST_F(IniFileTest, ReadsSeeEveryChangeOfTheFile) {
    WriteFile("[s]\r\nk=1\r\n");
    EXPECT_EQ(ReadProfileString("s", "k", "", path_), "1");

    // Our own write within one tick of the file clock: same size and same file time.
    const auto before = std::filesystem::last_write_time(path_);
    ASSERT_TRUE(WriteProfileString("s", "k", "2", path_));
    // Setting the time back hides this write from any check of size and time, so the test passes
    // only if the reader does not rely on those two alone.
    std::filesystem::last_write_time(path_, before);
    EXPECT_EQ(ReadProfileString("s", "k", "", path_), "2");

    // Another program's edit of the same size, with a later time.
    WriteFile("[s]\r\nk=3\r\n");
    const auto later = std::filesystem::last_write_time(path_) + std::chrono::seconds(1);
    std::filesystem::last_write_time(path_, later);
    EXPECT_EQ(ReadProfileString("s", "k", "", path_), "3");

    // An edit that changes the size, and the file's removal.
    WriteFile("[s]\r\nk=four\r\n");
    // The time is left as written here, so the new size alone must reveal the change.
    EXPECT_EQ(ReadProfileString("s", "k", "", path_), "four");
    std::filesystem::remove(path_);
    // After the removal the reader gives the default, not the value it read before.
    EXPECT_EQ(ReadProfileString("s", "k", "gone", path_), "gone");
}
