#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "platform/cp932.h"
#include "platform/files.h"

namespace platform {
namespace {

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The first executable regular file called name in PATH, the way execvp searches.
// A regular file found without execute permission makes the failure NotExecutable.
std::optional<std::string> SearchPath(const std::string& name, StartResult& failure) {
    const char* variable = std::getenv("PATH");
    std::string folders = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
    failure = StartResult::ProgramNotFound;
    std::size_t begin = 0;
    for (;;) {
        std::size_t colon = folders.find(':', begin);
        std::string folder = folders.substr(begin, colon - begin);
        std::string candidate = (folder.empty() ? "." : folder) + "/" + name;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
            failure = StartResult::NotExecutable;
        }
        if (colon == std::string::npos) {
            return std::nullopt;
        }
        begin = colon + 1;
    }
}

StartResult ResultOfExecError(int error, const std::string& program) {
    switch (error) {
        case ENOENT:
            return IsFolder(FolderOf(program)) ? StartResult::ProgramNotFound
                                               : StartResult::PathNotFound;
        case ENOTDIR:
            return StartResult::PathNotFound;
        case EACCES:
        case ENOEXEC:
        case EISDIR:
        case ELIBBAD:
            return StartResult::NotExecutable;
        default:
            return StartResult::Failed;
    }
}

// Everything below runs in a forked child of a possibly multi-threaded process: only
// async-signal-safe calls, no allocation.

[[noreturn]] void ReportAndExit(int pipeFd, int error) {
    ssize_t ignored = ::write(pipeFd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// An ignored signal stays ignored across exec: the program started must find every signal at its
// default, SIGXFSZ too (the console ignores it, a program it starts expects to be ended by it).
void ResetSignals() {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        ::sigaction(number, &standard, nullptr);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Descriptors opened elsewhere in the program without O_CLOEXEC must not reach the child.
void CloseOnExecFromThree(long maxFd) {
    if (::close_range(3, ~0u, CLOSE_RANGE_CLOEXEC) == 0) {
        return;
    }
    for (long fd = 3; fd < maxFd; ++fd) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    }
}

[[noreturn]] void Exec(const char* program, char* const* argv, int pipeFd, long maxFd) {
    ::setsid();
    ResetSignals();
    CloseOnExecFromThree(maxFd);
    ::execv(program, argv);
    ReportAndExit(pipeFd, errno);
}

[[noreturn]] void RunDetached(const char* program, char* const* argv, int pipeFd, long maxFd) {
    pid_t grandchild = ::fork();
    if (grandchild < 0) {
        ReportAndExit(pipeFd, errno);
    }
    if (grandchild > 0) {
        // The grandchild is handed to init (or the session's subreaper), which reaps it.
        ::_exit(0);
    }
    Exec(program, argv, pipeFd, maxFd);
}

void WaitForChild(pid_t child) {
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// errno of a failed exec as sent by the process that tried it; nothing when the pipe closed without
// data, which means the exec succeeded.
std::optional<int> ReadExecError(int pipeFd) {
    int error = 0;
    ssize_t count;
    do {
        count = ::read(pipeFd, &error, sizeof error);
    } while (count < 0 && errno == EINTR);
    if (count == static_cast<ssize_t>(sizeof error)) {
        return error;
    }
    return std::nullopt;
}

// Starts program; detached, the child in between is reaped here; else the child is the program
// and its pid is stored for the caller to reap.
StartResult Spawn(const std::string& program, std::vector<std::string>& arguments, bool detached,
                  int* watchedPid) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    long maxFd = ::sysconf(_SC_OPEN_MAX);
    if (maxFd < 0 || maxFd > INT_MAX) {
        maxFd = INT_MAX;
    }
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return StartResult::Failed;
    }
    pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return StartResult::Failed;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        if (detached) {
            RunDetached(program.c_str(), argv.data(), pipeFds[1], maxFd);
        }
        Exec(program.c_str(), argv.data(), pipeFds[1], maxFd);
    }
    ::close(pipeFds[1]);
    if (detached) {
        WaitForChild(child);
    }
    std::optional<int> error = ReadExecError(pipeFds[0]);
    ::close(pipeFds[0]);
    if (error) {
        if (!detached) {
            WaitForChild(child);
        }
        return ResultOfExecError(*error, program);
    }
    if (watchedPid != nullptr) {
        *watchedPid = child;
    }
    return StartResult::Started;
}

// The program of arguments[0] as execv needs it: a name without '/' is searched in PATH.
StartResult Start(const std::vector<std::string>& arguments, bool detached, int* watchedPid) {
    if (arguments.empty()) {
        return StartResult::Failed;
    }
    std::vector<std::string> utf8Arguments;
    for (const std::string& argument : arguments) {
        utf8Arguments.push_back(cp932::ToSystemName(argument));
    }
    std::string program = utf8Arguments.front();
    if (program.empty()) {
        return StartResult::ProgramNotFound;
    }
    if (program.find('/') == std::string::npos) {
        StartResult failure = StartResult::ProgramNotFound;
        std::optional<std::string> found = SearchPath(program, failure);
        if (!found) {
            return failure;
        }
        program = *found;
    }
    return Spawn(program, utf8Arguments, detached, watchedPid);
}

}  // namespace

StartResult StartProgram(const std::vector<std::string>& arguments) {
    return Start(arguments, true, nullptr);
}

WatchedChild StartWatchedProgram(const std::vector<std::string>& arguments) {
    WatchedChild child;
    child.result = Start(arguments, false, &child.pid);
    return child;
}

ChildState PollChild(int pid) {
    int status = 0;
    pid_t ended;
    do {
        ended = ::waitpid(pid, &status, WNOHANG);
    } while (ended < 0 && errno == EINTR);
    if (ended == 0) {
        return {ChildState::Kind::Running, 0};
    }
    if (ended < 0) {
        return {ChildState::Kind::Unknown, 0};
    }
    if (WIFSIGNALED(status)) {
        return {ChildState::Kind::Signalled, WTERMSIG(status)};
    }
    return {ChildState::Kind::Exited, WEXITSTATUS(status)};
}

WatchedChild OpenWithDesktop(const std::string& path) {
    return StartWatchedProgram({kDesktopOpener, files::ResolveCase(path)});
}

}  // namespace platform
