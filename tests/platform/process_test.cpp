/*
 * Tests the program starters against a recording helper whose path is ZORVEK_RECORD_ARGUMENTS. The
 * helper reports its session id, its open descriptors and its arguments through the FIFO named in
 * ZORVEK_RECORD_TO. SetUp creates that FIFO and opens its read end, and ReadRecord collects what
 * arrives and splits it at NUL bytes. The tests check that arguments pass unchanged without a
 * shell, that programs are found in PATH, and that xdg-open receives a file name in its true case.
 * They also check how PollChild reports a child's end, that SIGXFSZ is back at its default in
 * started programs, and which StartResult each kind of failure gives.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "support/write_limit.h"

namespace {

using platform::StartProgram;
using platform::StartResult;

// What the recording helper reports about the way it was started.
struct Record {
    std::string sessionId;
    std::string openDescriptors;
    std::vector<std::string> arguments;
};

class ProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // PATH is saved so TearDown can restore it after InstallHelperInPath or the failure test
        // changes it.
        savedPath_ = path != nullptr ? path : "";
        fifo_ = folder_ / "record";
        ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
        ::setenv("ZORVEK_RECORD_TO", fifo_.c_str(), 1);
        // Opened before the program starts, so the helper's open for writing never waits.
        reader_ = ::open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // O_NONBLOCK keeps this open from waiting for a writer, since none exists yet.
        ASSERT_GE(reader_, 0);
    }
    // Environment changes persist across tests in one process, so both variables are put back.
    void TearDown() override {
        ::close(reader_);
        ::setenv("PATH", savedPath_.c_str(), 1);
        ::unsetenv("ZORVEK_RECORD_TO");
    }

    // Puts a folder holding the helper under the given name first in PATH.
    void InstallHelperInPath(const std::string& name) {
        std::filesystem::create_directory(folder_ / "path");
        // The helper is reached through a symbolic link carrying the name that the code under test
        // will look up.
        std::filesystem::create_symlink(ZORVEK_RECORD_ARGUMENTS, folder_ / ("path/" + name));
        ::setenv("PATH", (folder_.String() + "/path:" + savedPath_).c_str(), 1);
    }

    void MakeFile(const std::string& name, const std::string& content, mode_t mode) {
        testing_support::WriteFileBytes(folder_ / name, content);
        ASSERT_EQ(::chmod((folder_ / name).c_str(), mode), 0);
    }

    // Waits (at most 10 s, in case the helper never runs) for the helper's complete record.
    std::optional<Record> ReadRecord() {
        std::string data;
        for (;;) {
            pollfd event{reader_, POLLIN, 0};
            // No data within 10000 ms means the helper never ran or stalled.
            if (::poll(&event, 1, 10000) <= 0) {
                return std::nullopt;
            }
            char buffer[4096];
            ssize_t count = ::read(reader_, buffer, sizeof buffer);
            if (count > 0) {
                data.append(buffer, static_cast<std::size_t>(count));
            } else if (count == 0 && (!data.empty() || (event.revents & POLLHUP))) {
                break;
            }
        }
        std::vector<std::string> fields;
        for (std::size_t begin = 0; begin < data.size();) {
            std::size_t end = data.find('\0', begin);
            fields.push_back(data.substr(begin, end - begin));
            begin = end + 1;
        }
        // Fewer than two fields means the session id or the descriptor list is missing.
        if (fields.size() < 2) {
            return std::nullopt;
        }
        // The first two fields are the session id and the descriptor list; the rest are the
        // arguments in order.
        return Record{fields[0], fields[1], {fields.begin() + 2, fields.end()}};
    }

    static bool HasNoChildLeft() {
        // waitpid(-1, ..., WNOHANG) fails with ECHILD only when this process has no children at
        // all, running or unreaped. So StartProgram must leave nothing for the caller to reap.
        return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
    }

    testing_support::TempFolder folder_;
    std::string savedPath_;
    std::string fifo_;
    int reader_ = -1;
};

TEST_F(ProcessTest, ArgumentsArriveUnchangedOneEachWithoutAShell) {
    // Each entry would be changed by a shell through quoting, expansion, splitting or redirection;
    // the empty string must also survive as its own argument.
    const std::vector<std::string> arguments = {
        ZORVEK_RECORD_ARGUMENTS,
        "/tmp/a folder/with blanks.txt",
        "\"double\" 'single'",
        "$HOME $(id) `id`",
        "a;b && c | d > e",
        "back\\slash *",
        "",
        "\x93\xfa\x96\x7b.txt",  // CP932
    };
    std::vector<std::string> expected = arguments;
    expected.back() = "\xe6\x97\xa5\xe6\x9c\xac.txt";  // the same name in UTF-8

    // A descriptor opened without O_CLOEXEC must still not reach the child.
    int leaky = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    StartResult result = StartProgram(arguments);
    ::close(leaky);
    ASSERT_EQ(result, StartResult::Started);
    EXPECT_TRUE(HasNoChildLeft()) << "the caller must not have to reap anything";

    std::optional<Record> record = ReadRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments, expected);
    EXPECT_EQ(record->openDescriptors, "fds=");
    // A session id other than the test's own shows the child runs in a new session.
    EXPECT_NE(record->sessionId, "sid=" + std::to_string(::getsid(0))) << "not detached";
}

TEST_F(ProcessTest, FindsAPlainProgramNameInPath) {
    InstallHelperInPath("zorvek-recorder");
    ASSERT_EQ(StartProgram({"zorvek-recorder", "one argument"}), StartResult::Started);
    std::optional<Record> record = ReadRecord();
    ASSERT_TRUE(record);
    // The plain name stays as the first argument rather than being replaced by the path that was
    // found.
    EXPECT_EQ(record->arguments, (std::vector<std::string>{"zorvek-recorder", "one argument"}));
}

// Blocks until the child has ended, without reaping it, so that PollChild sees the end.
void WaitUntilEnded(int pid) {
    // WNOWAIT leaves the child waitable, and the loop retries only when a signal interrupted the
    // wait.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 &&
           errno == EINTR) {
    }
}

TEST_F(ProcessTest, OpensDocumentsWithXdgOpenResolvingTheNamesCase) {
    InstallHelperInPath("xdg-open");
    MakeFile("Site Manual.PDF", "%PDF", 0644);
    // The name is asked for in lower case, but the file on disk is spelled Site Manual.PDF, and
    // that spelling is what xdg-open must receive.
    const platform::WatchedChild opener = platform::OpenWithDesktop(folder_ / "site manual.pdf");
    ASSERT_EQ(opener.result, StartResult::Started);
    std::optional<Record> record = ReadRecord();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->arguments,
              (std::vector<std::string>{"xdg-open", folder_ / "Site Manual.PDF"}));
    EXPECT_EQ(record->openDescriptors, "fds=");
    EXPECT_NE(record->sessionId, "sid=" + std::to_string(::getsid(0))) << "not detached";
    WaitUntilEnded(opener.pid);
    // PollChild reaps the ended opener, after which no child is left.
    EXPECT_EQ(platform::PollChild(opener.pid).kind, platform::ChildState::Kind::Exited);
    EXPECT_TRUE(HasNoChildLeft());
}

TEST_F(ProcessTest, AWatchedProgramTellsHowItEnded) {
    using Kind = platform::ChildState::Kind;
    const struct {
        std::vector<std::string> arguments;
        Kind kind;
        int code;
    } cases[] = {
        {{"sh", "-c", "exit 0"}, Kind::Exited, 0},
        {{"sh", "-c", "exit 3"}, Kind::Exited, 3},
        {{"sh", "-c", "kill -TERM $$"}, Kind::Signalled, SIGTERM},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const platform::WatchedChild child = platform::StartWatchedProgram(c.arguments);
        ASSERT_EQ(child.result, StartResult::Started);
        WaitUntilEnded(child.pid);
        const platform::ChildState state = platform::PollChild(child.pid);
        EXPECT_EQ(state.kind, c.kind);
        EXPECT_EQ(state.code, c.code);
        // The first PollChild reaped the child, so the pid is no longer known.
        EXPECT_EQ(platform::PollChild(child.pid).kind, Kind::Unknown) << "reaped once";
    }

    const platform::WatchedChild running = platform::StartWatchedProgram({"sleep", "60"});
    ASSERT_EQ(running.result, StartResult::Started);
    // sleep 60 is still running when polled at once.
    EXPECT_EQ(platform::PollChild(running.pid).kind, Kind::Running);
    ASSERT_EQ(::kill(running.pid, SIGKILL), 0);
    WaitUntilEnded(running.pid);
    EXPECT_EQ(platform::PollChild(running.pid).kind, Kind::Signalled);
    EXPECT_TRUE(HasNoChildLeft());
}

// The console ignores SIGXFSZ; a program it starts finds the default again, so a program that
// writes past a file-size limit ends as it would anywhere else.
TEST_F(ProcessTest, AStartedProgramFindsTheFileSizeSignalAtItsDefault) {
    // The lambda's return value is expected back in end.code. 100, 101 and 102 mark failures, and
    // on success the lambda returns the number of the signal that ended the child.
    const auto end = testing_support::RunLikeTheConsole([] {
        const platform::WatchedChild child =
            platform::StartWatchedProgram({"sh", "-c", "kill -XFSZ $$"});
        if (child.result != StartResult::Started) return 100;
        WaitUntilEnded(child.pid);
        const platform::ChildState state = platform::PollChild(child.pid);
        if (state.kind == platform::ChildState::Kind::Exited) return 101;
        return state.kind == platform::ChildState::Kind::Signalled ? state.code : 102;
    });
    // end.signal 0 shows the console-like run ended normally rather than by a signal.
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.code, SIGXFSZ) << "101: the program found SIGXFSZ ignored";
}

TEST_F(ProcessTest, TellsWhyAProgramCouldNotStart) {
    MakeFile("plain.txt", "text\n", 0644);
    MakeFile("garbage", "neither a program nor a script\n", 0755);
    std::filesystem::create_directory(folder_ / "path");
    testing_support::WriteFileBytes(folder_ / "path/not-executable", "text\n");
    ::setenv("PATH", (folder_.String() + "/path:" + savedPath_).c_str(), 1);

    // Rows traced: a name not in PATH, an empty name and a missing file give ProgramNotFound. A
    // missing folder on the way, or a regular file used as one, gives PathNotFound. A file without
    // the execute bit, an executable file that is neither program nor script, a folder, and a PATH
    // entry without the execute bit give NotExecutable. No arguments at all give Failed.
    const struct {
        std::vector<std::string> arguments;
        StartResult expected;
    } cases[] = {
        {{"zorvek-no-such-program"}, StartResult::ProgramNotFound},
        {{""}, StartResult::ProgramNotFound},
        {{folder_ / "missing"}, StartResult::ProgramNotFound},
        {{folder_ / "no/such/folder/program"}, StartResult::PathNotFound},
        {{folder_ / "plain.txt/program"}, StartResult::PathNotFound},
        {{folder_ / "plain.txt"}, StartResult::NotExecutable},
        {{folder_ / "garbage"}, StartResult::NotExecutable},
        {{folder_.String()}, StartResult::NotExecutable},
        {{"not-executable"}, StartResult::NotExecutable},
        {{}, StartResult::Failed},
    };
    for (const auto& c : cases) {
        std::string shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(StartProgram(c.arguments), c.expected) << shown;
        // Both starters must classify each failure the same way.
        EXPECT_EQ(platform::StartWatchedProgram(c.arguments).result, c.expected) << shown;
    }
    // No failed start leaves a child behind.
    EXPECT_TRUE(HasNoChildLeft());
}

}  // namespace
