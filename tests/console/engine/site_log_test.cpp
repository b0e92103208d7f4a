#include "console/engine/site_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/named_mutex.h"
#include "service/fake_user_interface.h"
#include "service/ini_model.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/unique_name.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Each line starts with this time stamp (the clock is fixed).
constexpr const char* kStamp = "2024/03/05  07:08:09.012  ";

class SiteLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_ / "log");
        model_.SiteLogFile = LogPath();
        model_.SiteLogBackupFile = BackupPath();
        platform::SetClockForTesting([] {
            platform::LocalDateTime time;
            time.year = 2024, time.month = 3, time.day = 5;
            time.hour = 7, time.minute = 8, time.second = 9, time.millisecond = 12;
            return time;
        });
    }
    void TearDown() override {
        console::ResetLog();
        platform::SetClockForTesting(nullptr);
        platform::NamedMutex::Remove(mutexName_);
    }

    std::string LogPath() const { return folder_ / "log/zorvek_log.txt"; }
    std::string BackupPath() const { return folder_ / "log/zorvek_log.bak"; }
    void Init() { ASSERT_TRUE(console::InitLog(model_, mutexName_)); }

    // True when another holder can take the log mutex now.
    bool MutexIsFree() const {
        platform::NamedMutex other;
        return other.Open(mutexName_) && other.TryLock();
    }

    testing_support::TempFolder folder_;
    std::string mutexName_ = testing_support::UniqueName("log");
    CVQM_PROG_INIFile model_;
};

TEST_F(SiteLogTest, NothingIsWrittenBeforeInitLog) {
    console::WriteLog(1, console::kLabelMessageText, "%s", "early");
    EXPECT_FALSE(fs::exists(LogPath()));
}

TEST_F(SiteLogTest, LinesHaveTheFixedColumnsAndEndInCrLf) {
    Init();
    console::WriteLog(-1, console::kLabelMemoryWrite, "%s", "");
    console::WriteLog(12, console::kLabelErrorText, "            %s", "100% %d done");
    console::WriteLog(7, console::kLabelGuideMessage, "%s", "新しい値");
    console::WriteLog(8, console::kLabelMessageText, nullptr);  // repeats the last message
    EXPECT_EQ(ReadFileBytes(LogPath()), std::string(kStamp) + "メモリ設定 :[-001] \r\n" + kStamp +
                                            "ｴﾗｰ内容    :[0012]             100% %d done\r\n" +
                                            kStamp + "ガイドメッセージ表示 :[0007] 新しい値\r\n" +
                                            kStamp + "ﾒｯｾｰｼﾞ内容 :[0008] 新しい値\r\n");
}

TEST_F(SiteLogTest, LabelsKeepTheirColumnWidths) {
    for (const char* label :
         {console::kLabelTestItem, console::kLabelSequenceLine, console::kLabelErrorText,
          console::kLabelItemBefore, console::kLabelMessageText, console::kLabelItemAfter,
          console::kLabelMemoryRead, console::kLabelMemoryWrite}) {
        EXPECT_EQ(std::strlen(label), 11u) << label;
    }
    EXPECT_EQ(std::strlen(console::kLabelGuideMessage), 21u);
}

TEST_F(SiteLogTest, LogIsRolledOverOnceItHasReachedTwoMebibytes) {
    struct Case {
        long long size;
        bool rolledOver;
    };
    const std::string line = std::string(kStamp) + "ﾒｯｾｰｼﾞ内容 :[0001] next\r\n";
    for (const Case& c : {Case{2097151, false}, Case{2097152, true}}) {
        const std::string old(static_cast<std::size_t>(c.size), 'o');
        WriteFileBytes(LogPath(), old);
        WriteFileBytes(BackupPath(), "older backup");
        Init();
        console::WriteLog(1, console::kLabelMessageText, "next");
        if (c.rolledOver) {
            EXPECT_EQ(ReadFileBytes(LogPath()), line);
            EXPECT_EQ(ReadFileBytes(BackupPath()), old);
        } else {
            EXPECT_EQ(ReadFileBytes(LogPath()), old + line);
            EXPECT_EQ(ReadFileBytes(BackupPath()), "older backup");
        }
    }
}

TEST_F(SiteLogTest, TheMutexIsReleasedAfterEveryLineWrittenOrLost) {
    Init();
    console::WriteLog(1, console::kLabelMessageText, "written");
    EXPECT_NE(ReadFileBytes(LogPath()).find("written"), std::string::npos);
    EXPECT_TRUE(MutexIsFree());

    // The log cannot be opened: its folder is missing.
    fs::remove_all(folder_ / "log");
    console::WriteLog(1, console::kLabelMessageText, "lost");
    EXPECT_FALSE(fs::exists(LogPath()));
    EXPECT_TRUE(MutexIsFree());

    // The full log cannot be rolled over: the backup name cannot be removed.
    fs::create_directories(BackupPath() + "/keep");
    const std::string full(2097152, 'o');
    WriteFileBytes(LogPath(), full);
    console::WriteLog(2, console::kLabelMessageText, "lost too");
    EXPECT_EQ(ReadFileBytes(LogPath()), full);
    EXPECT_TRUE(MutexIsFree());
}

TEST_F(SiteLogTest, ABatchAppendsItsLinesInOrderWhenTheOutermostBatchEnds) {
    Init();
    console::WriteLog(1, console::kLabelMessageText, "before");
    {
        const console::LogBatch outer;
        console::WriteLog(2, console::kLabelMessageText, "first");
        {
            const console::LogBatch inner;
            console::WriteLog(3, console::kLabelGuideMessage, "%s", "second");
        }
        console::WriteLog(4, console::kLabelMessageText, nullptr);  // repeats the last message
        EXPECT_EQ(ReadFileBytes(LogPath()), std::string(kStamp) + "ﾒｯｾｰｼﾞ内容 :[0001] before\r\n");
        EXPECT_TRUE(MutexIsFree());
    }
    EXPECT_EQ(ReadFileBytes(LogPath()), std::string(kStamp) + "ﾒｯｾｰｼﾞ内容 :[0001] before\r\n" +
                                            kStamp + "ﾒｯｾｰｼﾞ内容 :[0002] first\r\n" + kStamp +
                                            "ガイドメッセージ表示 :[0003] second\r\n" + kStamp +
                                            "ﾒｯｾｰｼﾞ内容 :[0004] second\r\n");
    EXPECT_TRUE(MutexIsFree());
}

TEST_F(SiteLogTest, LongMessagesAreCutOnACharacterBoundary) {
    Init();
    std::string message;
    for (int i = 0; i < 3000; ++i) message += "あ";  // 6,000 bytes
    console::WriteLog(1, console::kLabelMessageText, "%s", message.c_str());
    const std::string written = ReadFileBytes(LogPath());
    const std::string prefix = std::string(kStamp) + "ﾒｯｾｰｼﾞ内容 :[0001] ";
    ASSERT_EQ(written.rfind(prefix, 0), 0u);
    ASSERT_GE(written.size(), prefix.size() + 2);
    const std::size_t messageBytes = written.size() - prefix.size() - 2;  // less CR LF
    // 4,095 bytes at most with the line feed; an odd room drops the half character.
    EXPECT_EQ(prefix.size() + messageBytes + 1, 4094u);
    EXPECT_EQ(messageBytes % 2, 0u);
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
}

TEST_F(SiteLogTest, PathsAreTakenOnceAtInitLog) {
    Init();
    model_.SiteLogFile = folder_ / "elsewhere.txt";
    console::WriteLog(1, console::kLabelMessageText, "stays");
    EXPECT_TRUE(fs::exists(LogPath()));
    EXPECT_FALSE(fs::exists(folder_ / "elsewhere.txt"));
}

TEST_F(SiteLogTest, ALogThatIsASymbolicLinkIsNeverWrittenAndNamedOnce) {
    testing_support::FakeUserInterface ui;
    testing_support::TempFolder outside;
    const std::string victim = outside / "victim.txt";
    WriteFileBytes(victim, "keep");
    fs::create_symlink(victim, LogPath());
    Init();
    for (int line = 1; line <= 3; ++line) {
        console::WriteLog(line, console::kLabelMessageText, "%s", "lost");
    }
    EXPECT_EQ(ReadFileBytes(victim), "keep");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text,
              "ファイルがシンボリックリンクのため、書き込みを中止しました。\n(" + LogPath() + ")");
    EXPECT_TRUE(MutexIsFree());
}

}  // namespace
