#pragma once

// Starting other programs: never through a shell, always detached (the caller
// never waits, and no zombie is left behind), with no descriptor of this
// process leaking into the child.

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

// Opens a document or a folder (CP932 path) with the desktop's handler, xdg-open, detached.
StartResult OpenWithDesktop(const std::string& path);

}  // namespace platform
