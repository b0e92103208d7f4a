#pragma once

// Starting other programs: never through a shell, in a session of their own,
// with no descriptor of this process leaking into the child. StartProgram
// detaches (nothing to reap); StartWatchedProgram leaves a child whose end the
// caller learns with PollChild, without ever waiting for it.

#include <string>
#include <vector>

namespace platform {

// Outcome of starting a program.
enum class StartResult {
    Started,          // the program is running
    ProgramNotFound,  // no such program in PATH, or no such file in an existing folder
    PathNotFound,     // a folder of the program's path is missing
    NotExecutable,    // the file exists but cannot be executed (permissions, format, a folder)
    Failed,           // any other failure, an empty argument vector included
};

// Starts arguments[0] (searched in PATH when it holds no '/') with arguments as its argument
// vector; every argument is CP932 text handed over as one UTF-8 argument.
StartResult StartProgram(const std::vector<std::string>& arguments);

// A program started by StartWatchedProgram: pid is the child to poll when result is Started.
struct WatchedChild {
    StartResult result = StartResult::Failed;
    int pid = -1;
};

// As StartProgram, but the program stays this process's child, so that its exit status can be
// read. The caller polls it (PollChild) until it has ended; that also reaps it.
WatchedChild StartWatchedProgram(const std::vector<std::string>& arguments);

// How a watched child stands.
struct ChildState {
    enum class Kind {
        Running,
        Exited,     // code is the exit status
        Signalled,  // code is the signal number
        Unknown,    // not a child of this process (already reaped elsewhere)
    };
    Kind kind = Kind::Unknown;
    int code = 0;
};

// Looks at a watched child without waiting; an ended child is reaped.
ChildState PollChild(int pid);

// The desktop's handler of documents and folders.
inline constexpr const char* kDesktopOpener = "xdg-open";

// Opens a document or a folder (CP932 path) with the desktop's handler, xdg-open, as a watched
// child: its exit status tells whether the opening failed (PollChild).
WatchedChild OpenWithDesktop(const std::string& path);

}  // namespace platform
