/*
 * Exercises CSharedMem_Table against real shared memory and named mutex objects. Each test writes
 * a definition file through the fixture's Load, which loads it into the process-wide definition
 * records, and then drives CreateAll, Find, FindEx, CloseAll and the numbered-label helpers. Load
 * gives every record unique mapping and mutex names and keeps copies in written_, so TearDown can
 * remove any object a test left, after CloseAll has dropped the table's own handles. SetUp and
 * TearDown both clear the global definitions and close the debug logs, so each test starts with no
 * records and reads only the log lines it caused. Results are checked through the table's Objects
 * and Views slots, through a second SharedMemory holder that stands in for a target, and through
 * the Oskerd log text.
 */
#include "service/shared_memory_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "service/debug_log.h"
#include "service/fake_user_interface.h"
#include "support/file_bytes.h"
#include "support/memory_resizer.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"
#include "support/write_limit.h"

namespace service {
namespace {

using platform::NamedMutex;
using platform::SharedMemory;
using testing_support::ReadFileBytes;
using testing_support::TempInstallation;
using testing_support::UniqueName;
using testing_support::WriteFileBytes;

// One memory to define: display and def names, a size in bytes that defaults to 4096, and an InUse
// of 1 unless given; a record with InUse 0 ends the run of records that CreateAll opens.
struct MemoryFixture {
    std::string displayName;
    std::string defName;
    std::uint32_t size = 4096;
    std::uint32_t inUse = 1;
};

class SharedMemTableTest : public ::testing::Test {
  protected:
    // Closing the logs and clearing the definitions first keeps an earlier test's records and open
    // log files out of this one.
    void SetUp() override {
        CloseDebugLogs();
        ClearSharedMemDefinitions();
    }
    void TearDown() override {
        // CloseAll runs first so the table lets go of its own handles before the objects are
        // removed by name; the loop then removes every name Load generated, whether or not it was
        // ever opened.
        table_.CloseAll();
        for (const SharedMemDefinitionRecord& record : written_) {
            SharedMemory::Remove(record.MappingName);
            NamedMutex::Remove(record.MutexName);
        }
        ClearSharedMemDefinitions();
        CloseDebugLogs();
    }

    // Writes a definition file with one record per memory (unique object names) and loads it.
    void Load(const std::vector<MemoryFixture>& memories) {
        SharedMemDefinitionHeader header;
        SharedMemDefinitionRecords records;
        // Memory i fills record i of the fixed-size records array; records past memories.size()
        // keep their defaults.
        for (std::size_t i = 0; i < memories.size(); ++i) {
            SharedMemDefinitionRecord& record = records[i];
            record.InUse = memories[i].inUse;
            record.MappingName = UniqueName("table_shm");
            record.MutexName = UniqueName("table_mtx");
            record.Size = memories[i].size;
            record.DisplayName = memories[i].displayName;
            record.DefName = memories[i].defName;
            // written_ keeps copies taken before a test edits DefinitionRecords, so TearDown
            // removes the names as generated, not as edited.
            written_.push_back(record);
        }
        // The image has the byte layout the loader reads; an empty image means encoding failed,
        // and the ASSERT stops before any file is written.
        const std::vector<std::byte> image = EncodeSharedMemDefinitions(header, records);
        ASSERT_FALSE(image.empty());
        const std::string path = install_ / kDefinitionFileName;
        WriteFileBytes(path,
                       std::string(reinterpret_cast<const char*>(image.data()), image.size()));
        // A return of 1 is a successful load. A failed ASSERT here only returns from Load, so a
        // caller that must stop checks HasFatalFailure, as the attach-failure test does.
        ASSERT_EQ(table_.LoadSharedMemDefinitions(path), 1);
    }

    // index counts from 0 into written_, in the order Load wrote the records.
    std::string MappingName(int index) const {
        return written_[static_cast<std::size_t>(index)].MappingName;
    }
    // Reads the whole Oskerd log on every call, so each check sees the lines written so far.
    std::string Oskerd() const { return ReadFileBytes(install_.LogFolder() / "Oskerd_Log.log"); }

    TempInstallation install_;
    CSharedMem_Table table_;
    std::vector<SharedMemDefinitionRecord> written_;
};

// A failed load leaves the three records already loaded in place, and logs message 0135 together
// with the path it could not read.
TEST_F(SharedMemTableTest, LoadFillsTheProcessCopyAndAFailedLoadKeepsIt) {
    Load({{"一", "one"}, {"二", "two"}, {"三", "three"}});
    EXPECT_EQ(UsedDefinitionRecordCount(), 3);
    EXPECT_EQ(DefinitionRecords[1].DisplayName, "二");

    // A path under map/ that was never written, so this load must fail.
    const std::string missing = install_ / "map/SharedMem_Define.dat";
    EXPECT_EQ(table_.LoadSharedMemDefinitions(missing), 0);
    EXPECT_EQ(UsedDefinitionRecordCount(), 3);
    EXPECT_NE(Oskerd().find("(0135) "), std::string::npos);
    EXPECT_NE(Oskerd().find(missing), std::string::npos);
}

// Record 3 (index 2) is unused, so CreateAll opens records 1 and 2 and still returns 1. Record 4
// is never opened even though it is in use: its mapping name does not exist, so Remove fails. It
// is also missing from the labels and from FindEx, so records after the first unused one count as
// not defined.
TEST_F(SharedMemTableTest, CreateAllOpensOnlyTheRecordsBeforeTheFirstUnusedOne) {
    Load({{"A", "a"}, {"B", "b"}, {"C", "c", 4096, 0}, {"D", "d"}});
    ASSERT_EQ(table_.CreateAll(), 1);
    EXPECT_NE(table_.Views[0], nullptr);
    EXPECT_NE(table_.Views[1], nullptr);
    EXPECT_EQ(table_.Objects[2], nullptr);
    EXPECT_EQ(table_.Objects[3], nullptr);
    EXPECT_FALSE(SharedMemory::Remove(MappingName(3))) << "record 4 must not be opened";
    EXPECT_EQ(table_.NumberedLabels(), (std::vector<std::string>{"【001】A", "【002】B"}));
    EXPECT_FALSE(table_.FindEx("D").Found());
    EXPECT_FALSE(table_.FindEx("d").Found());
}

// A mapping that another holder made first is attached (IsCreator 0) with its bytes as written,
// while a mapping the table makes itself reads as all zeros.
TEST_F(SharedMemTableTest, CreatedMemoryStartsZeroedAndAttachedMemoryKeepsItsContents) {
    Load({{"made by target", "t"}, {"made by console", "c"}});
    SharedMemory target;
    // target opens first and so creates the object; filling it with 0x11 marks its bytes.
    ASSERT_EQ(target.Open(MappingName(0), 4096), platform::SharedMemoryResult::Created);
    std::memset(target.View(), 0x11, 4096);

    ASSERT_EQ(table_.CreateAll(), 1);
    EXPECT_EQ(table_.Objects[0]->IsCreator(), 0);
    EXPECT_EQ(std::string(static_cast<char*>(table_.Views[0]), 4096), std::string(4096, 0x11));
    EXPECT_EQ(table_.Objects[1]->IsCreator(), 1);
    EXPECT_EQ(std::string(static_cast<char*>(table_.Views[1]), 4096), std::string(4096, 0));
}

// B is defined as 8192 bytes, but a 4096-byte mapping already holds its name, so attaching B
// fails. A stays open, B's slot is emptied, C is never tried, and message 0005 goes to the log.
TEST_F(SharedMemTableTest, FirstFailureStopsCreateAllAndEmptiesItsSlot) {
    Load({{"A", "a"}, {"B", "b", 8192}, {"C", "c"}});
    SharedMemory tooSmall;
    ASSERT_EQ(tooSmall.Open(MappingName(1), 4096), platform::SharedMemoryResult::Created);

    EXPECT_EQ(table_.CreateAll(), 0);
    EXPECT_NE(table_.Views[0], nullptr) << "earlier memories stay open";
    EXPECT_EQ(table_.Objects[1], nullptr);
    EXPECT_EQ(table_.Views[1], nullptr);
    EXPECT_EQ(table_.Objects[2], nullptr);
    EXPECT_FALSE(SharedMemory::Remove(MappingName(2))) << "later records are not tried";
    EXPECT_NE(Oskerd().find("Oskerd     :(0005) 共有メモリオブジェクトのアタッチに失敗しました。"),
              std::string::npos);

    // Defined but not opened is told apart from not defined.
    const SharedMemMatch match = table_.FindEx("B");
    EXPECT_TRUE(match.Found());
    EXPECT_FALSE(match.IsOpen());
    EXPECT_EQ(match.Size, 8192u);
}

// Message 5 alone says nothing of which memory failed or why: the debug log line and standard
// error carry the reason after a blank. No box waits for an answer.
TEST_F(SharedMemTableTest, AnAttachFailureNamesTheMemoryAndWhyInTheLogAndOnStandardError) {
    const std::string message = "(0005) 共有メモリオブジェクトのアタッチに失敗しました。";
    // Each case arranges one way for the attach to fail and gives the text expected after the
    // fixed part of the log line.
    struct Case {
        const char* name;
        std::function<void(SharedMemDefinitionRecord&, SharedMemory&)> arrange;
        std::string reason;  // after "共有メモリ【計測値】(マッピング名称 <mapping>)"
    };
    // The lambdas set fifoReader and writeLimit, and the loop undoes them after CreateAll, so both
    // live outside the cases.
    int fifoReader = -1;
    std::optional<testing_support::WriteLimit> writeLimit;
    const std::vector<Case> cases = {
        {"a target shrank it",
         [](SharedMemDefinitionRecord& record, SharedMemory& target) {
             // The mapping is made at 8192 bytes and then shrunk to 4096, so the attach finds it
             // smaller than its definition.
             ASSERT_EQ(target.Open(record.MappingName, 8192),
                       platform::SharedMemoryResult::Created);
             ASSERT_TRUE(testing_support::ResizeObject(record.MappingName, 4096));
         },
         "のサイズ 4096 バイトが定義サイズ 8192 バイトより小さいため、アタッチできません。"},
        {"no name of a memory",
         [](SharedMemDefinitionRecord& record, SharedMemory&) { record.MappingName += "/x"; },
         "は、名前が空か '/' を含むため、開けません。(定義サイズ 8192 バイト)"},
        {"the mutex",
         [](SharedMemDefinitionRecord& record, SharedMemory&) { record.MutexName += "/x"; },
         "のミューテックス【<mutex>】を開けません。(定義サイズ 8192 バイト)"},
        {"a FIFO another process reads has its name",
         [&fifoReader](SharedMemDefinitionRecord& record, SharedMemory&) {
             // The FIFO is created straight under /dev/shm with the mapping's name. Opening it for
             // reading without blocking keeps a reader on it while CreateAll runs.
             const std::string path = "/dev/shm/" + record.MappingName;
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
             fifoReader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(fifoReader, 0);
         },
         "の名前には共有メモリでないもの(FIFO、ソケット、フォルダ、リンクなど)があるため、"
         "開けません。(定義サイズ 8192 バイト)"},
        {"a file-size limit below its size",
         [&writeLimit](SharedMemDefinitionRecord&, SharedMemory&) { writeLimit.emplace(4096); },
         "を開くことも作ることもできません。(定義サイズ 8192 バイト)"},
    };
    // Every pass calls Load again, so DefinitionRecords[0] is a fresh record with fresh unique
    // names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load({{"計測値", "m", 8192}});
        // A reference into the process copy, so the arrange step edits the very names the table
        // will use.
        SharedMemDefinitionRecord& record = DefinitionRecords[0];
        SharedMemory target;
        c.arrange(record, target);
        // An ASSERT that fails inside a lambda only returns from the lambda; HasFatalFailure
        // notices it and ends the test.
        if (HasFatalFailure()) return;
        // The log is closed and deleted so that Oskerd() holds only what this CreateAll writes.
        CloseDebugLogs();
        std::filesystem::remove(install_.LogFolder() / "Oskerd_Log.log");
        // Any message box would be recorded in ui.shown; the test expects none.
        testing_support::FakeUserInterface ui;

        ::testing::internal::CaptureStderr();
        // Standard error is captured around CreateAll alone, so errors holds only its output.
        EXPECT_EQ(table_.CreateAll(), 0);
        const std::string errors = ::testing::internal::GetCapturedStderr();
        // The file-size limit is lifted right after CreateAll, before the test reads or writes any
        // more files.
        writeLimit.reset();
        // When no target holds the name, a mapping the table made during the failed attach must be
        // gone, which SharedMemoryObjectSize finding nothing shows.
        if (!target.IsOpen()) {
            EXPECT_FALSE(platform::SharedMemoryObjectSize(record.MappingName))
                << "a memory the console made for the failed attach is left behind";
        }
        std::string reason = c.reason;
        // "<mutex>" is 7 bytes long and is replaced by this pass's mutex name.
        if (const std::size_t at = reason.find("<mutex>"); at != std::string::npos) {
            reason.replace(at, 7, record.MutexName);
        }
        // The reason follows the closing parenthesis with no blank. For the shrink case that gives
        // the message, a blank, the 計測値 memory with its mapping name, then "のサイズ 4096 バイト…".
        const std::string line =
            message + " 共有メモリ【計測値】(マッピング名称 " + record.MappingName + ")" + reason;
        EXPECT_TRUE(ui.shown.empty());
        // The log line carries the "Oskerd     :" prefix and ends in CR LF. The narrow literals
        // are CP932, so standard error gets the same line converted to UTF-8, after "zorvek: " and
        // ending in LF.
        EXPECT_NE(Oskerd().find("Oskerd     :" + line + "\r\n"), std::string::npos) << Oskerd();
        EXPECT_NE(errors.find("zorvek: " + platform::cp932::ToUtf8(line) + "\n"), std::string::npos)
            << errors;
        // Both holders close before the name is removed.
        table_.CloseAll();
        target.Close();
        if (fifoReader >= 0) {
            // Left where it was: never removed as a leftover.
            EXPECT_TRUE(std::filesystem::is_fifo("/dev/shm/" + record.MappingName));
            ::close(fifoReader);
            fifoReader = -1;
            ::unlink(("/dev/shm/" + record.MappingName).c_str());
        }
        // Removes the name as edited by the arrange step; the name as generated is removed in
        // TearDown.
        SharedMemory::Remove(record.MappingName);
    }
}

// Create on slot 0 while it is open returns 0, logs message 0003, and leaves the existing object
// and view untouched.
TEST_F(SharedMemTableTest, CreateOnATakenSlotFailsAndKeepsTheObject) {
    Load({{"A", "a"}});
    ASSERT_EQ(table_.CreateAll(), 1);
    CSharedMem_Class* before = table_.Objects[0].get();
    void* view = table_.Views[0];
    EXPECT_EQ(table_.Create(0, 0, MappingName(0), 4096, "x"), 0);
    EXPECT_EQ(table_.Objects[0].get(), before);
    EXPECT_EQ(table_.Views[0], view);
    EXPECT_NE(Oskerd().find("(0003) 共有メモリオブジェクトを先に解放してください。"),
              std::string::npos);
}

// After CloseAll, a mapping that another holder keeps open survives with its bytes and is attached
// on the next CreateAll. A mapping only the table held is gone and is made again, zeroed.
TEST_F(SharedMemTableTest, CloseAllKeepsOnlyTheMemoriesAnotherHolderStillHolds) {
    Load({{"held by target", "t"}, {"console only", "c"}});
    ASSERT_EQ(table_.CreateAll(), 1);
    SharedMemory target;
    ASSERT_EQ(target.Open(MappingName(0), 4096), platform::SharedMemoryResult::Opened);
    // Different marker bytes at offset 5 of each view show which contents survive.
    static_cast<char*>(table_.Views[0])[5] = 42;
    static_cast<char*>(table_.Views[1])[5] = 43;
    table_.CloseAll();
    EXPECT_EQ(table_.Objects[0], nullptr);
    EXPECT_EQ(table_.Views[0], nullptr);
    // Once the slots are emptied, Find returns null, and it accepts null for all three outputs.
    EXPECT_EQ(table_.Find("held by target", nullptr, nullptr, nullptr), nullptr);

    ASSERT_EQ(table_.CreateAll(), 1);
    EXPECT_EQ(table_.Objects[0]->IsCreator(), 0);
    EXPECT_EQ(static_cast<char*>(table_.Views[0])[5], 42);
    EXPECT_EQ(table_.Objects[1]->IsCreator(), 1) << "nobody held it: made afresh";
    EXPECT_EQ(static_cast<char*>(table_.Views[1])[5], 0);
}

// A console run by an administrator attaches to the memory another user left under a memory's
// name, bytes and all, and leaves it to them at its end: owner, mode and bytes as they were.
TEST_F(SharedMemTableTest, AnotherUsersMemoryIsAttachedAsItIsAndStaysTheirs) {
    // The object is handed to another owner with mode 0600, so only an effective uid of 0 can open
    // it.
    if (::geteuid() != 0) GTEST_SKIP() << "only an administrator may open another user's object";
    Load({{"他ユーザー", "o", 8192}});
    // KernelObjectName gives the name the mapping has under /dev/shm, where the test writes the
    // object as a plain file.
    const std::string path = "/dev/shm/" + platform::KernelObjectName(MappingName(0));
    const std::string theirs(8192, 0x6B);
    WriteFileBytes(path, theirs);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);

    // The table attaches rather than creates, and sees the 8192 bytes of 0x6B unchanged.
    ASSERT_EQ(table_.CreateAll(), 1);
    EXPECT_EQ(table_.Objects[0]->IsCreator(), 0);
    EXPECT_TRUE(std::string(static_cast<char*>(table_.Views[0]), 8192) == theirs)
        << "not their bytes";
    table_.CloseAll();

    // After CloseAll, the file still has its owner, its mode and its bytes.
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    // Masking with 07777 keeps the permission and set-id bits and drops the file type.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(ReadFileBytes(path) == theirs) << "their bytes changed";
}

// Seven records: "shared" is the def name of M3 and the display name of the sixth record, and
// "same" is both names of the seventh.
TEST_F(SharedMemTableTest, FindMatchesDisplayOrDefNameInRecordOrder) {
    Load({{"M1", "d1", 100},
          {"M2", "d2", 200},
          {"M3", "shared", 300},
          {"M4", "d4", 400},
          {"M5", "d5", 500},
          {"shared", "d6", 600},
          {"same", "same", 700}});
    ASSERT_EQ(table_.CreateAll(), 1);
    struct Case {
        std::string name;
        int number;
        std::uint32_t size;
        std::string otherName;
    };
    const std::vector<Case> cases = {
        {"M2", 2, 200, "d2"},      // display name gives the def name
        {"d4", 4, 400, "M4"},      // def name gives the display name
        {"shared", 3, 300, "M3"},  // an earlier record's def name wins
        {"same", 7, 700, "same"},  // display name tested first within one record
    };
    // size, other and number start at sentinel values, so the test sees exactly what Find writes
    // to each.
    for (const Case& c : cases) {
        std::uint32_t size = 1;
        std::string other = "?";
        int number = -5;
        void* view = table_.Find(c.name, &size, &other, &number);
        // number counts from 1, so the view must be the one in slot number − 1.
        EXPECT_EQ(view, table_.Views[static_cast<std::size_t>(c.number - 1)]) << c.name;
        EXPECT_NE(view, nullptr) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        EXPECT_EQ(other, c.otherName) << c.name;
    }
    // None of these names matches: the comparison is exact and case-sensitive ("m2" against "M2"),
    // the prefix "M" does not match, and the empty string finds nothing. On a miss, Find sets size
    // to 0, copies the name into other, and leaves number alone.
    for (const std::string& missing : {std::string("m2"), std::string(""), std::string("M")}) {
        std::uint32_t size = 1;
        std::string other = "?";
        int number = -5;
        EXPECT_EQ(table_.Find(missing, &size, &other, &number), nullptr) << missing;
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(other, missing);
        EXPECT_EQ(number, -5) << "left unchanged";
        EXPECT_FALSE(table_.FindEx(missing).Found());
    }
}

// No CreateAll here, so the labels come from the definitions alone.
TEST_F(SharedMemTableTest, NumberedLabelsNameRecordsByNumber) {
    Load({{"一号", "d1"}, {"二号", "d2"}, {"三号", "d2"}});
    // MakeNumberedLabel pads the number to three digits inside the brackets. The 7-byte size is 3
    // digits plus 2 bytes for each bracket in this CP932 source.
    EXPECT_EQ(MakeNumberedLabel(12, "名前"), "【012】名前");
    EXPECT_EQ(std::string("【001】").size(), 7u);

    std::string result = "unchanged";
    // "d2" is the def name of records 2 and 3, and the first of them, record 2, gives the label.
    // An unknown def name leaves result as it was.
    table_.GetNumberedNameByDefName("d2", result);
    EXPECT_EQ(result, "【002】二号");
    result = "unchanged";
    table_.GetNumberedNameByDefName("d9", result);
    EXPECT_EQ(result, "unchanged");

    // Records, in order, each call FillSharedMemCombo makes on its list target.
    struct RecordingList : NumberedListTarget {
        void Clear() override { entries.push_back("<clear>"); }
        void Add(const std::string& label) override { entries.push_back(label); }
        void Select(int index) override { selected = index; }
        std::vector<std::string> entries;
        int selected = -99;
    };
    // The list is the same every time: cleared, then all three labels. Index 1 selects 1, while
    // index 3, past the last record, and index -1 both select -1.
    for (const auto& [index, selected] :
         std::vector<std::pair<int, int>>{{1, 1}, {3, -1}, {-1, -1}}) {
        RecordingList list;
        table_.FillSharedMemCombo(index, list);
        EXPECT_EQ(list.entries, (std::vector<std::string>{"<clear>", "【001】一号", "【002】二号",
                                                          "【003】三号"}));
        EXPECT_EQ(list.selected, selected) << index;
    }
}

}  // namespace
}  // namespace service
