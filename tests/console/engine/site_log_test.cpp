#include "console/engine/site_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/lock_file.h"
#include "service/debug_log.h"
#include "service/fake_user_interface.h"
#include "service/ini_model.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

// Each line starts with this time stamp (the clock is fixed).
constexpr const char* kStamp = "2024/03/05  07:08:09.012  ";

// A process that holds a lock file until it is ended.
class LockHolder {
  public:
    explicit LockHolder(const std::string& path) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            platform::LockFile lock;
            const char held = lock.Take(path, 0) == platform::LockFile::Outcome::Held ? 'y' : 'n';
            if (::write(ready[1], &held, 1) != 1) ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char held = 'n';
        held_ = child_ > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~LockHolder() { End(); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool Held() const { return held_; }
    void End() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }

  private:
    pid_t child_ = -1;
    bool held_ = false;
};

double SecondsSince(const struct timespec& start) {
    struct timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}

class SiteLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        service::CloseDebugLogs();
        fs::create_directories(SiteLogFolder());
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
        service::CloseDebugLogs();
        platform::SetClockForTesting(nullptr);
    }

    // The site's log folder; the debug log is in the installation's.
    fs::path SiteLogFolder() const { return folder_.Path() / "site/log"; }
    std::string LogPath() const { return SiteLogFolder() / "zorvek_log.txt"; }
    std::string BackupPath() const { return SiteLogFolder() / "zorvek_log.bak"; }
    std::string LockPath() const { return SiteLogFolder() / "zorvek_log_mt.lock"; }
    void Init() {
        ASSERT_TRUE(console::InitLog(model_));
        ASSERT_EQ(console::SiteLogLockPath(), LockPath());
    }

    // True when another holder can take the log's lock now.
    bool LockIsFree() const {
        platform::LockFile other;
        return other.Take(LockPath(), 0) == platform::LockFile::Outcome::Held;
    }
    // How many lines of the debug log hold `text`.
    int DebugLinesWith(const std::string& text) const {
        const fs::path path = folder_.LogFolder() / "Oskerd_Log.log";
        if (!fs::exists(path)) return 0;
        const std::string log = ReadFileBytes(path);
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }
    int Lines() const {
        const std::string log = fs::exists(LogPath()) ? ReadFileBytes(LogPath()) : "";
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }

    testing_support::TempInstallation folder_;
    CVQM_PROG_INIFile model_;
};

const std::string kLockBusy = "が他のプロセスに保持されているため";
const std::string kLockUnusable = "を開けません。";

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

// A lost line is never lost in silence: the debug log says why, once while the trouble lasts and
// again when it comes back after a line was written.
TEST_F(SiteLogTest, TheLockIsReleasedAfterEveryLineWrittenOrLostAndALossIsToldOnce) {
    Init();
    console::WriteLog(1, console::kLabelMessageText, "written");
    EXPECT_NE(ReadFileBytes(LogPath()).find("written"), std::string::npos);
    EXPECT_TRUE(LockIsFree());

    // The log cannot be opened: its folder is missing.
    fs::remove_all(SiteLogFolder());
    console::WriteLog(1, console::kLabelMessageText, "lost");
    console::WriteLog(1, console::kLabelMessageText, "lost again");
    EXPECT_FALSE(fs::exists(LogPath()));
    const std::string notWritten = "サイトログ(" + LogPath() + ")に書き込めませんでした。";
    EXPECT_EQ(DebugLinesWith(notWritten + "途中のフォルダが存在しません。"), 1);
    EXPECT_EQ(DebugLinesWith(kLockUnusable), 0) << "the loss is told, not the lock";

    // The full log cannot be rolled over: the backup name cannot be removed.
    fs::create_directories(BackupPath() + "/keep");
    const std::string full(2097152, 'o');
    WriteFileBytes(LogPath(), full);
    for (int line = 0; line < 2; ++line) {
        console::WriteLog(2, console::kLabelMessageText, "lost too");
    }
    EXPECT_EQ(ReadFileBytes(LogPath()), full);
    EXPECT_TRUE(LockIsFree());
    const std::string notRolled =
        "サイトログ(" + LogPath() + ")をバックアップ(" + BackupPath() + ")に切り替えられないため";
    EXPECT_EQ(DebugLinesWith(notRolled), 1);

    // Written again, then lost again: told again.
    fs::remove_all(BackupPath());
    console::WriteLog(3, console::kLabelMessageText, "rolled");
    EXPECT_EQ(ReadFileBytes(LogPath()), std::string(kStamp) + "ﾒｯｾｰｼﾞ内容 :[0003] rolled\r\n");
    fs::remove_all(SiteLogFolder());
    console::WriteLog(4, console::kLabelMessageText, "lost");
    EXPECT_EQ(DebugLinesWith(notWritten), 2);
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
        EXPECT_TRUE(LockIsFree());
    }
    EXPECT_EQ(ReadFileBytes(LogPath()), std::string(kStamp) + "ﾒｯｾｰｼﾞ内容 :[0001] before\r\n" +
                                            kStamp + "ﾒｯｾｰｼﾞ内容 :[0002] first\r\n" + kStamp +
                                            "ガイドメッセージ表示 :[0003] second\r\n" + kStamp +
                                            "ﾒｯｾｰｼﾞ内容 :[0004] second\r\n");
    EXPECT_TRUE(LockIsFree());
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
    model_.SiteLogFile = folder_.Path() / "elsewhere.txt";
    console::WriteLog(1, console::kLabelMessageText, "stays");
    EXPECT_TRUE(fs::exists(LogPath()));
    EXPECT_FALSE(fs::exists(folder_.Path() / "elsewhere.txt"));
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
    EXPECT_TRUE(LockIsFree());
}

// Whoever holds the lock delays a line by the short wait only: the line is written (one append,
// without the lock) and the debug log says the lock was not had, once while it stays held.
TEST_F(SiteLogTest, ALockHeldByAnotherProcessDelaysALineOnlyBriefly) {
    Init();
    const std::string busy = "サイトログのロック(" + LockPath() + ")" + kLockBusy;
    {
        LockHolder holder(LockPath());
        ASSERT_TRUE(holder.Held());
        struct timespec start {};
        ::clock_gettime(CLOCK_MONOTONIC, &start);
        console::WriteLog(1, console::kLabelMessageText, "held");
        console::WriteLog(2, console::kLabelMessageText, "still held");
        const double seconds = SecondsSince(start);
        EXPECT_GE(seconds, 2 * console::kSiteLogLockWaitMilliseconds / 1000.0 * 0.9)
            << "each line waited for its turn";
        EXPECT_LT(seconds, 1.0);
        EXPECT_EQ(Lines(), 2);
        EXPECT_EQ(DebugLinesWith(busy), 1);
    }
    console::WriteLog(3, console::kLabelMessageText, "had");
    EXPECT_EQ(Lines(), 3);
    EXPECT_EQ(DebugLinesWith(busy), 1);
    LockHolder again(LockPath());
    ASSERT_TRUE(again.Held());
    console::WriteLog(4, console::kLabelMessageText, "held anew");
    EXPECT_EQ(Lines(), 4);
    EXPECT_EQ(DebugLinesWith(busy), 2);
}

// Something else in the lock file's place is refused at once (a FIFO is never waited on) and
// left there; the lines are written without the lock, and the debug log says why.
TEST_F(SiteLogTest, ALockThatCannotBeOpenedNeverDropsALine) {
    struct Case {
        const char* what;
        int (*plant)(const char* path);
        std::string why;
    };
    const Case cases[] = {
        {"folder", [](const char* path) { return ::mkdir(path, 0700); }, "フォルダです。"},
        {"FIFO", [](const char* path) { return ::mkfifo(path, 0600); },
         "通常のファイルではありません"},
        {"link", [](const char* path) { return ::symlink("/dev/null", path); },
         "シンボリックリンクです。"},
    };
    int lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.plant(LockPath().c_str()), 0);
        EXPECT_FALSE(console::InitLog(model_));
        console::WriteLog(1, console::kLabelMessageText, "%s", c.what);
        EXPECT_EQ(Lines(), ++lines);
        EXPECT_EQ(DebugLinesWith("サイトログのロック(" + LockPath() + ")" + kLockUnusable + c.why),
                  1);
        EXPECT_TRUE(fs::exists(fs::symlink_status(LockPath())));
        fs::remove(LockPath());
    }
}

// One user's lock file never stops another user's console: root's lock file (0600) cannot be
// opened by another user, whose lines are written all the same; root writes beside another
// user's 0600 lock file.
TEST_F(SiteLogTest, ALockFileOfAnotherUserNeverSilencesTheLog) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
    constexpr uid_t kOther = 65534;
    for (const fs::path& folder : {folder_.Path(), folder_.Path() / "site"}) {
        fs::permissions(folder, fs::perms(0755));
    }
    fs::permissions(SiteLogFolder(), fs::perms(0777));
    fs::permissions(folder_.LogFolder(), fs::perms(0777));
    Init();
    ASSERT_EQ(::chmod(LockPath().c_str(), 0600), 0);
    WriteFileBytes(LogPath(), "");
    ASSERT_EQ(::chmod(LogPath().c_str(), 0666), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(kOther) != 0 || ::setuid(kOther) != 0) ::_exit(2);
        console::WriteLog(1, console::kLabelMessageText, "other user");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(ReadFileBytes(LogPath()).find("other user"), std::string::npos);
    EXPECT_EQ(DebugLinesWith(kLockUnusable + "アクセスが拒否されました。"), 1);

    ASSERT_EQ(::chown(LockPath().c_str(), kOther, kOther), 0);
    console::WriteLog(2, console::kLabelMessageText, "root");
    EXPECT_NE(ReadFileBytes(LogPath()).find("root"), std::string::npos);
}

// Two consoles writing one log take turns, also while it is rolled over: every line is in the log
// or its backup exactly once, also on a machine so busy that a holder kept the lock past the wait.
TEST_F(SiteLogTest, TwoWritersTakeTurnsAcrossARollOver) {
    Init();
    WriteFileBytes(LogPath(), std::string(console::kSiteLogRollOverSize - 20000, 'o'));
    constexpr int kLines = 400;  // about 23 KB each, so the roll-over falls amid them
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < kLines; ++i)
            console::WriteLog(i, console::kLabelMessageText, "child %d", i);
        ::_exit(0);
    }
    for (int i = 0; i < kLines; ++i)
        console::WriteLog(i, console::kLabelMessageText, "parent %d", i);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(fs::exists(BackupPath())) << "no roll-over happened";
    const std::string all = ReadFileBytes(BackupPath()) + ReadFileBytes(LogPath());
    for (const char* writer : {"child", "parent"}) {
        for (int i = 0; i < kLines; ++i) {
            const std::string line = std::string("] ") + writer + " " + std::to_string(i) + "\r\n";
            const std::size_t at = all.find(line);
            ASSERT_NE(at, std::string::npos) << line;
            EXPECT_EQ(all.find(line, at + 1), std::string::npos) << line;
        }
    }
}

// One console holds the lock and is kept between finding the log full and rolling it over (as a
// slow disk would keep it); another writes meanwhile without the lock. It appends and leaves the
// roll-over to the holder: the full generation ends up in the backup with the other's line, and
// every line is there once and whole.
TEST_F(SiteLogTest, OnlyTheHolderOfTheLockRollsTheLogOver) {
    Init();
    const std::string full(static_cast<std::size_t>(console::kSiteLogRollOverSize), 'o');
    WriteFileBytes(LogPath(), full);
    WriteFileBytes(BackupPath(), "older backup");
    int atRollOver[2], goOn[2];
    ASSERT_EQ(::pipe(atRollOver), 0);
    ASSERT_EQ(::pipe(goOn), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        console::SetRollOverHookForTesting([&] {
            char go = 0;
            if (::write(atRollOver[1], "r", 1) != 1 || ::read(goOn[0], &go, 1) != 1) ::_exit(2);
        });
        console::WriteLog(1, console::kLabelMessageText, "holder");
        ::_exit(0);
    }
    char signal = 0;
    ASSERT_EQ(::read(atRollOver[0], &signal, 1), 1);
    ASSERT_FALSE(LockIsFree());
    console::WriteLog(2, console::kLabelMessageText, "without the lock");
    ASSERT_EQ(::write(goOn[1], "g", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int end : {atRollOver[0], atRollOver[1], goOn[0], goOn[1]}) ::close(end);

    EXPECT_EQ(DebugLinesWith(kLockBusy), 1) << "the line went without the lock";
    EXPECT_EQ(ReadFileBytes(BackupPath()),
              full + kStamp + "ﾒｯｾｰｼﾞ内容 :[0002] without the lock\r\n");
    EXPECT_EQ(ReadFileBytes(LogPath()), std::string(kStamp) + "ﾒｯｾｰｼﾞ内容 :[0001] holder\r\n");
}

// Write calls this thread has made so far (the kernel's count).
long WriteCallsOfThisThread() {
    const std::string io = ReadFileBytes("/proc/thread-self/io");
    const std::size_t at = io.find("syscw: ");
    return at == std::string::npos ? -1 : std::stol(io.substr(at + 7));
}

// A refresh's lines that go without the lock (another console holds it) are one write, however
// many: no other console's line can come between two of its bytes. Nor is a full log rolled over.
TEST_F(SiteLogTest, ABatchWrittenWithoutTheLockIsOneWriteAndRollsNothingOver) {
    Init();
    const std::string full(static_cast<std::size_t>(console::kSiteLogRollOverSize), 'o');
    WriteFileBytes(LogPath(), full);
    LockHolder holder(LockPath());
    ASSERT_TRUE(holder.Held());
    console::WriteLog(1, console::kLabelMessageText, "first");  // the debug log says it once
    ASSERT_EQ(DebugLinesWith(kLockBusy), 1);
    const std::string row(1000, 'x');
    const long before = WriteCallsOfThisThread();
    ASSERT_GE(before, 0);
    {
        const console::LogBatch refresh;
        for (int i = 0; i < 48; ++i) {  // about 50 KB
            console::WriteLog(-1, console::kLabelGuideMessage, "%d %s", i, row.c_str());
        }
    }
    EXPECT_EQ(WriteCallsOfThisThread() - before, 1);
    EXPECT_FALSE(fs::exists(BackupPath()));
    const std::string log = ReadFileBytes(LogPath());
    EXPECT_EQ(log.substr(0, full.size()), full);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 49);
}

// Past the file-size limit (SIGXFSZ ignored, as the console does) the append fails: the log keeps
// its bytes and the debug log says why.
TEST_F(SiteLogTest, ALogPastTheFileSizeLimitSaysWhyInTheDebugLog) {
    Init();
    const std::string old(4096, 'o');
    WriteFileBytes(LogPath(), old);
    {
        const testing_support::WriteLimit limit(2048);
        console::WriteLog(1, console::kLabelMessageText, "over");
        console::WriteLog(2, console::kLabelMessageText, "over again");
    }
    EXPECT_EQ(ReadFileBytes(LogPath()), old);
    EXPECT_EQ(DebugLinesWith("サイトログ(" + LogPath() +
                             ")に書き込めませんでした。ファイルサイズの上限を超えます。"),
              1);
    console::WriteLog(3, console::kLabelMessageText, "free");
    EXPECT_EQ(ReadFileBytes(LogPath()), old + kStamp + "ﾒｯｾｰｼﾞ内容 :[0003] free\r\n");
}

}  // namespace
