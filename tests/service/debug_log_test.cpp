/*
 * Tests the debug log channels and the message table. WriteDebugLog appends a time-stamped line,
 * prefixed with the channel name, to each channel's file in the installation's log folder, and
 * returns 0 on success, -1 when the line cannot be written and -2 for an unknown channel. A log
 * larger than kDebugLogRollOverSize is moved to a .bak file before the next line. The message
 * functions look up texts by code and substitute one argument. ReadFileToBuffer reads a file into
 * a caller's buffer and logs message 135 with the path when it cannot.
 */
#include "service/debug_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "service/fake_user_interface.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/within_time.h"
#include "support/write_limit.h"

namespace service {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadFileBytes;
using testing_support::TempInstallation;
using testing_support::WriteFileBytes;

// The stamp produced by the clock fixed in SetUp, with a trailing space and the milliseconds
// written as three digits.
const char* const kStamp = "2024/05/06 07:08:09.010 ";

class DebugLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Logs opened by an earlier test may still point into that test's installation, so they
        // are closed before this test's clock and folder are used.
        CloseDebugLogs();
        platform::SetClockForTesting([] {
            platform::LocalDateTime time;
            time.year = 2024, time.month = 5, time.day = 6;
            time.hour = 7, time.minute = 8, time.second = 9, time.millisecond = 10;
            return time;
        });
    }
    void TearDown() override {
        CloseDebugLogs();
        // An empty function gives the real clock back to later tests.
        platform::SetClockForTesting({});
    }

    std::string Oskerd() const { return ReadFileBytes(install_.LogFolder() / "Oskerd_Log.log"); }

    TempInstallation install_;
};

TEST_F(DebugLogTest, EachChannelAppendsStampedLinesToItsOwnFileInTheLogFolderBesideBin) {
    EXPECT_EQ(WriteDebugLog(kOskerdChannel, "first"), 0);
    EXPECT_EQ(WriteDebugLog(kMirlanChannel, "ミルラン"), 0);
    EXPECT_EQ(WriteDebugLog(kOskerdChannel, "second"), 0);
    // The channel name is padded with spaces to eleven characters before the colon, and each line
    // ends with CR LF.
    EXPECT_EQ(Oskerd(),
              std::string(kStamp) + "Oskerd     :first\r\n" + kStamp + "Oskerd     :second\r\n");
    EXPECT_EQ(ReadFileBytes(install_.LogFolder() / "Mirlan_Log.log"),
              std::string(kStamp) + "Mirlan     :ミルラン\r\n");
}

TEST_F(DebugLogTest, TextIsWrittenLiterallyAndCutToNineHundredBytes) {
    struct Case {
        std::string text;
        std::string written;
    };
    const std::string nineHundred(900, 'a');
    // The first case shows that % sequences in the text are written as they are, not used as a
    // format.
    const std::vector<Case> cases = {
        {"path C:\\100%s\\%d.dat", "path C:\\100%s\\%d.dat"},
        {nineHundred, nineHundred},
        {nineHundred + "b", nineHundred},
        // A double-byte character that would straddle the limit is left out whole.
        {std::string(899, 'a') + "漢", std::string(899, 'a')},
    };
    for (const Case& c : cases) {
        // Closing and removing the log before each case leaves exactly one line to compare.
        CloseDebugLogs();
        fs::remove(install_.LogFolder() / "Oskerd_Log.log");
        ASSERT_EQ(WriteDebugLog(kOskerdChannel, c.text.c_str()), 0);
        EXPECT_EQ(Oskerd(), kStamp + std::string("Oskerd     :") + c.written + "\r\n")
            << c.text.size();
    }
}

TEST_F(DebugLogTest, UnknownChannelWritesNothing) {
    for (int channel : {0, 3, -1}) {
        EXPECT_EQ(WriteDebugLog(channel, "x"), -2) << channel;
    }
    // An unknown channel opens no file at all.
    EXPECT_TRUE(fs::is_empty(install_.LogFolder()));
}

TEST_F(DebugLogTest, MissingLogFolderIsNotCreatedAndALaterLineTriesAgain) {
    fs::remove_all(install_.LogFolder());
    EXPECT_EQ(WriteDebugLog(kOskerdChannel, "lost"), -1);
    // A failed write does not create the folder, and the failure is not remembered: the next line
    // succeeds once the folder exists.
    EXPECT_FALSE(fs::exists(install_.LogFolder()));

    fs::create_directory(install_.LogFolder());
    EXPECT_EQ(WriteDebugLog(kOskerdChannel, "kept"), 0);
    EXPECT_EQ(Oskerd(), std::string(kStamp) + "Oskerd     :kept\r\n");
}

TEST_F(DebugLogTest, ALogThatIsASymbolicLinkIsNeverWrittenAndNamedOnce) {
    testing_support::FakeUserInterface ui;
    testing_support::TempFolder outside;
    const std::string victim = outside / "victim.txt";
    WriteFileBytes(victim, "keep");
    fs::create_symlink(victim, install_.LogFolder() / "Oskerd_Log.log");
    // Each of the three writes fails and the file behind the link keeps its bytes. The user sees
    // one message only, which names the log by its path relative to the installation's bin folder.
    for (int line = 0; line < 3; ++line) EXPECT_EQ(WriteDebugLog(kOskerdChannel, "lost"), -1);
    EXPECT_EQ(ReadFileBytes(victim), "keep");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(
        ui.shown[0].text,
        "ファイルがシンボリックリンクのため、書き込みを中止しました。\n(../log/Oskerd_Log.log)");
    EXPECT_EQ(WriteDebugLog(kMirlanChannel, "kept"), 0);  // the other channel writes on
}

TEST_F(DebugLogTest, LogLongerThanTheThresholdMovesToTheBackupBeforeTheNextLine) {
    const fs::path log = install_.LogFolder() / "Oskerd_Log.log";
    const fs::path backup = install_.LogFolder() / "Oskerd_Log.bak";
    WriteFileBytes(backup, "old backup");
    // The log starts at exactly kDebugLogRollOverSize bytes, so the first write tests the boundary
    // and the second the case past it.
    WriteFileBytes(log, std::string(static_cast<std::size_t>(kDebugLogRollOverSize), 'x'));

    // Exactly at the threshold: appended to.
    ASSERT_EQ(WriteDebugLog(kOskerdChannel, "grows"), 0);
    const std::uintmax_t grown = fs::file_size(log);
    EXPECT_GT(grown, static_cast<std::uintmax_t>(kDebugLogRollOverSize));
    EXPECT_EQ(ReadFileBytes(backup), "old backup");

    // Past it: the long file replaces the backup and the line starts a new log.
    ASSERT_EQ(WriteDebugLog(kOskerdChannel, "fresh"), 0);
    // The backup now holds the whole grown log, so the earlier backup was replaced.
    EXPECT_EQ(fs::file_size(backup), grown);
    EXPECT_EQ(Oskerd(), std::string(kStamp) + "Oskerd     :fresh\r\n");
}

// A log already past the process's file-size limit takes no line; in a process whose signals are
// set as the console's, the program goes on, the log stays as it was and standard error says why
// once, while the other channel writes on.
TEST_F(DebugLogTest, ALogPastTheFileSizeLimitSaysWhyOnStandardErrorAndTheProgramGoesOn) {
    // 8000 bytes is already past the 4096-byte write limit set below, so no line can be added to
    // this log, while the new Mirlan log stays small.
    const std::string old(8000, 'x');
    WriteFileBytes(install_.LogFolder() / "Oskerd_Log.log", old);
    int errorPipe[2];
    ASSERT_EQ(pipe(errorPipe), 0);
    // The lambda runs in a separate process with the limit applied, so its standard error is sent
    // into the pipe and the process's exit code reports whether all three writes returned as
    // expected.
    const auto end = testing_support::RunUnderWriteLimit(4096, [&] {
        dup2(errorPipe[1], STDERR_FILENO);
        const int first = WriteDebugLog(kOskerdChannel, "lost");
        const int second = WriteDebugLog(kOskerdChannel, "lost again");
        const int other = WriteDebugLog(kMirlanChannel, "kept");
        return first == -1 && second == -1 && other == 0 ? 0 : 1;
    });
    // The parent's copy of the write end is closed so that reading reaches end of file once the
    // limited process has gone.
    close(errorPipe[1]);
    std::string error;
    char buffer[4096];
    for (ssize_t got; (got = read(errorPipe[0], buffer, sizeof buffer)) > 0;) {
        error.append(buffer, static_cast<std::size_t>(got));
    }
    close(errorPipe[0]);

    // A signal number of 0 means the process was not killed when it passed the size limit.
    EXPECT_EQ(end.signal, 0) << "ended by signal " << end.signal;
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(Oskerd(), old);
    EXPECT_EQ(ReadFileBytes(install_.LogFolder() / "Mirlan_Log.log"),
              std::string(kStamp) + "Mirlan     :kept\r\n");
    // Two failed writes produce one line on standard error, ending in the system's text for the
    // error.
    EXPECT_EQ(error,
              "zorvek: debug log ../log/Oskerd_Log.log: lines cannot be written: File too large\n");
}

TEST_F(DebugLogTest, UnknownCodesGiveEntryZeroWithTheCode) {
    // Codes around the known ranges (1 to 230 and 8000 to 8039) and negative codes all map to
    // entry zero.
    for (int code : {0, -1, 231, 7999, 8040, 9999}) {
        const std::string expected =
            "(0000) 指定したメッセージコード(Message Code=" + std::to_string(code) +
            ")は存在しません。";
        int error = 0;
        // GetMessageText returns entry zero's template with %d still in place and sets the error
        // to -1. GetMessageByCode fills in the code, and FormatMessageByCode ignores its argument.
        EXPECT_STREQ(GetMessageText(code, &error),
                     "(0000) 指定したメッセージコード(Message Code=%d)は存在しません。");
        EXPECT_EQ(error, -1) << code;
        EXPECT_EQ(GetMessageByCode(code), expected);
        EXPECT_EQ(FormatMessageByCode(code, "ignored"), expected);
    }
}

TEST_F(DebugLogTest, EveryKnownCodeHasATextThatStartsWithItsCode) {
    std::vector<int> codes;
    for (int code = 1; code <= 230; ++code) codes.push_back(code);
    for (int code = 8000; code <= 8039; ++code) codes.push_back(code);
    for (int code : codes) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "(%04d) ", code);
        int error = -1;
        const std::string text = GetMessageText(code, &error);
        EXPECT_EQ(error, 0) << code;
        // rfind at position 0 checks that the text starts with the prefix, which for code 5 is
        // "(0005) ".
        EXPECT_EQ(text.rfind(prefix, 0), 0u) << code;
        EXPECT_EQ(GetMessageByCode(code), text) << code;
    }
}

TEST_F(DebugLogTest, FileMessageLeavesItsPlaceholderForGetAndFillsItForFormat) {
    EXPECT_STREQ(GetMessageByCode(135),
                 "(0135) ＱＸ管理定数をインストール後、再度、実行して下さい。 (定数ファイル=%s)");
    // The argument is substituted literally, so its own %d stays as written.
    EXPECT_STREQ(FormatMessageByCode(135, "/site/map/100%d.dat"),
                 "(0135) ＱＸ管理定数をインストール後、再度、実行して下さい。 "
                 "(定数ファイル=/site/map/100%d.dat)");
    // A row without placeholder ignores the argument.
    EXPECT_STREQ(FormatMessageByCode(5, "x"),
                 "(0005) 共有メモリオブジェクトのアタッチに失敗しました。");
}

TEST_F(DebugLogTest, FormattedMessageIsCutToTheBufferOnACharacterBoundary) {
    const std::string head =
        "(0135) ＱＸ管理定数をインストール後、再度、実行して下さい。 (定数ファイル=";
    std::string pairs;
    for (int i = 0; i < 1000; ++i) pairs += "漢";
    // With and without one leading byte, so that one of the two reaches the limit mid-pair.
    for (const std::string& argument : {pairs, "a" + pairs}) {
        const std::string text = FormatMessageByCode(135, argument.c_str());
        ASSERT_EQ(text.rfind(head + argument.substr(0, 1), 0), 0u);
        // The text fills the buffer minus one byte for the terminator, or minus two when a whole
        // character had to be dropped.
        EXPECT_GE(text.size(), kMessageBufferSize - 2);
        EXPECT_LE(text.size(), kMessageBufferSize - 1);
        // Leaving out the head and any leading "a", the remaining bytes must be an even number, so
        // that no half character is left at the end.
        const std::size_t pairBytes = text.size() - head.size() - (argument[0] == 'a' ? 1 : 0);
        EXPECT_EQ(pairBytes % 2, 0u) << "half a character at the end";
    }
}

class ReadFileToBufferTest : public DebugLogTest {
  protected:
    std::string MakeFile(const std::string& name, std::size_t length) {
        std::string bytes;
        // A repeating A to Z pattern makes bytes copied from the wrong offset show up in the
        // comparison.
        for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>('A' + i % 26);
        WriteFileBytes(install_.Path() / name, bytes);
        return install_ / name;
    }
    static std::string Text(const std::vector<std::byte>& buffer, std::size_t from,
                            std::size_t count) {
        return std::string(reinterpret_cast<const char*>(buffer.data()) + from, count);
    }
};

TEST_F(ReadFileToBufferTest, ReadsAtMostTheMaximumTheFileAndTheBuffer) {
    struct Case {
        std::size_t fileLength;
        std::uint32_t maximum;
        std::size_t capacity;
        std::size_t expectedRead;
    };
    // The number read is the smallest of the file length, the maximum (0 means no limit) and the
    // buffer's capacity. For example, 1000 bytes with maximum 0 and capacity 16 reads 16.
    const std::vector<Case> cases = {
        {1000, 70536, 70536, 1000},  // short file: read whole, rest of the buffer kept
        {1000, 10, 70536, 10},       // maximum below the length
        {1000, 0, 70536, 1000},      // 0: the whole file
        {1000, 0, 16, 16},           // never past the buffer
        {1000, 70536, 16, 16},      {0, 0, 16, 0},
    };
    for (const Case& c : cases) {
        const std::string path = MakeFile("data.bin", c.fileLength);
        // The buffer lies inside a larger block whose tail shows any write past it.
        std::vector<std::byte> block(c.capacity + 8, std::byte{'#'});
        // A value that no case expects shows whether the read count was actually set.
        std::size_t read = 12345;
        // A successful read returns 1.
        EXPECT_EQ(ReadFileToBuffer(path, std::span(block).first(c.capacity), c.maximum, &read), 1);
        EXPECT_EQ(read, c.expectedRead) << c.fileLength << " " << c.maximum << " " << c.capacity;
        EXPECT_EQ(Text(block, 0, c.expectedRead), ReadFileBytes(path).substr(0, c.expectedRead));
        EXPECT_EQ(Text(block, c.expectedRead, block.size() - c.expectedRead),
                  std::string(block.size() - c.expectedRead, '#'));
    }
}

TEST_F(ReadFileToBufferTest, MissingLockedOrNonRegularFileIsLoggedWithItsPath) {
    std::vector<std::byte> buffer(64);
    const std::string missing = install_ / "map/SharedMem_Define.dat";
    EXPECT_EQ(ReadFileToBuffer(missing, buffer, 0), 0);

    const std::string locked = MakeFile("locked.dat", 10);
    // Holding the file through ExclusiveFile makes it locked, so ReadFileToBuffer cannot open it.
    platform::files::ExclusiveFile holder;
    ASSERT_EQ(holder.Open(locked, platform::files::OpenMode::Read),
              platform::files::OpenResult::Opened);
    EXPECT_EQ(ReadFileToBuffer(locked, buffer, 0), 0);

    // A FIFO nobody writes into is refused at once, not waited on.
    const std::string fifo = install_ / "SharedMem_Define.dat";
    ASSERT_TRUE(testing_support::MakeFifo(fifo));
    EXPECT_TRUE(testing_support::ReturnsTrueWithin(
        10, [&] { return ReadFileToBuffer(fifo, buffer, 0) == 0; }));

    const std::string line =
        "Oskerd     :(0135) ＱＸ管理定数をインストール後、再度、実行して下さい。 "
        "(定数ファイル=";
    // Each of the three failures logs message 135 on the Oskerd channel with the full path, in the
    // order of the calls.
    EXPECT_EQ(Oskerd(), kStamp + line + missing + ")\r\n" + kStamp + line + locked + ")\r\n" +
                            kStamp + line + fifo + ")\r\n");
}

}  // namespace
}  // namespace service
