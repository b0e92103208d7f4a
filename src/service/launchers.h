#pragma once
// Handing documents, workbooks and programs to what is installed on the
// machine. Documents open with xdg-open; programs start from an argument vector,
// never through a shell. Nothing started is waited for; the opener and the
// programs of RunCommand are watched instead: when one ends with a failure,
// ReportEndedLaunches shows it in a message box. All of it runs on the thread of
// the windows.

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace service {

// A program and its arguments; element 0 names the program.
using CommandLine = std::vector<std::string>;

// True when the status of `path` can be read (a file or a folder).
bool FileExists(const std::string& path);

// What an opener does when the file it should open is missing: nothing, or a
// message box that names the file (for the buttons whose whole purpose is to open it).
enum class WhenMissing { Ignore, Report };

// True when `path` exists; otherwise a message box names it and gives false.
bool ExistsOrReport(const std::string& path);

// Opens the first existing of `basePath` with ".pdf", ".docx", ".doc"; else nothing
// (or, with WhenMissing::Report, a box naming the three).
void OpenManualDocument(const std::string& basePath, WhenMissing missing = WhenMissing::Ignore);
// Opens `path` when it exists; else nothing (or a box naming it).
void OpenIfExists(const std::string& path, WhenMissing missing = WhenMissing::Ignore);
// Opens the first existing of `path` with ".xlsm", ".xlsx", ".xls"; else `path` itself
// (the opener reports it when that is missing too).
void OpenWorkbook(const std::string& path);
// Opens the first existing of `path` with ".xlsm", ".xlsx", ".xls"; else nothing
// (or a box naming the three).
void OpenWorkbookIfExists(const std::string& path, WhenMissing missing = WhenMissing::Ignore);

// Starts the program without waiting and without a report; true when it started.
bool StartProcess(const CommandLine& command);
// Starts the program; a failure to start is shown in a message box and gives
// false, a started program gives true. The program is watched: an exit status
// other than 0 is reported by ReportEndedLaunches.
bool RunCommand(const CommandLine& command);

// Shows a message box for each watched opener or program that has ended with a
// failure since the last call, naming its file and the reason. It never waits:
// the console calls it from a timer. A call made while its own box is open
// returns at once; the next call reports what has ended meanwhile.
void ReportEndedLaunches();

// How a document or folder is handed to the desktop (xdg-open, watched). Tests
// replace it to see what would be opened; an empty opener restores xdg-open.
using DocumentOpener = std::function<void(const std::string& path)>;
void SetDocumentOpener(DocumentOpener opener);

// How StartProcess and RunCommand start a program. Tests replace it to see what would be
// started; an empty starter restores the real start.
using ProgramStarter = std::function<platform::StartResult(const CommandLine& command)>;
void SetProgramStarter(ProgramStarter starter);

// The candidate names of `path` for the given extensions (".pdf", ...): the
// path less its own extension, followed by each of them, in order.
std::vector<std::string> CandidateNames(const std::string& path,
                                        const std::vector<std::string>& extensions);

// The command as it is shown to the user: every argument in double quotes,
// separated by one blank.
std::string DisplayCommandLine(const CommandLine& command);

}  // namespace service
