#pragma once
// Hexadecimal dumps written as text files (CP932, CR LF line ends):
//
//  - file dumps: a range of a file, its records, or a range inside each record, into a text
//    file of their own ("%s_bin.txt" of the input, named by the caller);
//  - the dump list of the site log folder ("__ZORVEKBinaryDumpList__.txt" for memory dumps,
//    "__ZORVEKDumpList__.csv" for the monitor's rows), into which the data display and the
//    monitor write lines.
//
// Typical use:
//   memory dump:  SetBinaryDumpListPath(logFolder); if (!OpenDumpListFile()) { report; }
//                 WriteDumpText(title...) && DumpMemory(...) && WriteDumpText(ruler);
//                 if (!CloseDumpOutput()) { report; }
//   row list:     SetDumpListCsvPath(logFolder); OpenDumpListFile(); WriteDumpText(row)...;
//                 if (!CloseDumpOutput()) { report; }
//   monitor trace (no output open): WriteDumpText("[ %s ][0x%08x]\n", ...) appends one line to
//                 the dump list and closes it again.
//   file dump:    DumpFile(parameters).
//
// The state (the one open dump output and the dump list path) is process-wide and belongs to
// the UI thread. Nothing here truncates or takes over another writer's file: a file dump writes
// its own output, and a write without an open output appends to the dump list and closes it.

#include <cstdint>
#include <span>
#include <string>

#include "console/engine/dump/hex_dump_lines.h"

namespace platform {
class TextFileWriter;
}

namespace console {

// Size of the buffer records are read into, and the largest record a file dump accepts.
inline constexpr std::uint32_t kDumpReadBufferSize = 10485760;
// File names of the two dump lists inside the site log folder.
inline constexpr const char* kBinaryDumpListName = "__ZORVEKBinaryDumpList__.txt";
inline constexpr const char* kDumpListCsvName = "__ZORVEKDumpList__.csv";

// ---- dump list and the open dump output -------------------------------------------------------

// Dump list path = folder + "/__ZORVEKBinaryDumpList__.txt" (memory dumps).
void SetBinaryDumpListPath(const std::string& folder);
// Dump list path = folder + "/__ZORVEKDumpList__.csv" (the monitor's row list).
void SetDumpListCsvPath(const std::string& folder);
// The dump list path; empty until a setter has run.
std::string GetDumpListPath();

// Opens the dump list path as the dump output, emptying the file (an output still open is
// closed first). False, with no output open, when the file cannot be opened.
bool OpenDumpListFile();
// Closes the dump output, if any; the file it replaces is then replaced. False when any write
// into it failed (the old file then stays as it was) or it could not be put in place.
bool CloseDumpOutput();
// True while a dump output is open.
bool IsDumpOutputOpen();

// Formats printf-style (no length limit) and writes the text exactly as formatted (a '%' in
// the result is written as it is), each LF as CR LF. With an output open the text is appended to
// it and flushed; without one it is appended to the dump list, which is opened in append mode
// for this write only and closed again. False when nothing could be written (no path set, or
// the file cannot be opened or written).
bool WriteDumpText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes the dump lines of count bytes at data, labelled from firstLabel, where WriteDumpText
// writes. A count of 0 or less writes nothing.
void HexDumpBlock(const std::uint8_t* data, std::int64_t count, std::uint64_t firstLabel);

// Writes a memory dump where WriteDumpText writes. view is the memory's mapped view and the
// bytes that may be read from it (its present size). Bytes from start on, at most dumpSize of
// them, and none past the end of the view:
//  - byRecords false: "        0x%08X (0x%08X)" (address of the first byte, size), then the
//    block labelled from 0;
//  - byRecords true: per record i, "[%05d] 0x%08X (0x%08X)" (i, address, length) and the record
//    labelled from 0; the last record may be shorter than recordSize.
// Addresses take more than eight digits when they need them. byRecords with a recordSize of 0
// is refused with a message and writes nothing. False when refused or nothing could be written.
bool DumpMemory(bool byRecords, std::span<const std::uint8_t> view, std::uint32_t start,
                std::uint32_t recordSize, std::uint32_t dumpSize);

// ---- file dumps --------------------------------------------------------------------------------

// What the file dump dialog passes.
struct FileDumpParameters {
    // 0 dump within the file, 1 record dump, 2 dump within records; any other mode writes the
    // header lines only.
    int DumpMode = 0;
    std::string InputPath;
    std::string OutputPath;
    std::uint64_t StartPosition = 0;    // file offset where the dump starts
    std::uint64_t FileDumpSize = 0;     // bytes dumped (mode 0) or covered with records (1, 2)
    std::uint32_t StartRecord = 1;      // first record, counted from 1 at StartPosition; 0: none
    std::uint32_t RecordSize = 0;       // modes 1 and 2: 1 to kDumpReadBufferSize
    std::uint32_t RecordDumpStart = 0;  // mode 2: offset inside each record
    std::uint32_t RecordDumpSize = 0;   // mode 2: bytes dumped from each record
};

enum class DumpFileResult {
    Done = 0,              // the dump was written (an unreadable input leaves the headers only)
    OutputNotCreated = 3,  // the output could not be created or fully written; the user was told
    Refused = 4,           // the parameters cannot be dumped; the user was told, nothing written
};

// Writes a file dump into its own output file (emptied first), whatever dump output is open:
// mode 1 starts with the file information block, then come the three header lines and the
// dump. The input's size is read when the dump starts, and the input is only read (mode 0 holds
// its lock while it reads); a file that has shrunk since the caller looked at it is dumped up
// to its present end. Refused: modes 1 and 2 with a RecordSize of 0 or above
// kDumpReadBufferSize, and mode 2 with RecordDumpStart + RecordDumpSize above RecordSize.
DumpFileResult DumpFile(const FileDumpParameters& parameters);

// Writes the block of the file's name and modification date into file: a line of 118 '-',
// "     " + indent + "ファイル名：" + path, "          修正日：" + date, the line of '-'.
// 0, or -1 when the file's status cannot be read (nothing written) or the write fails.
int WriteFileInfoBlock(platform::TextFileWriter& file, const std::string& path,
                       const std::string& indent);

// The local time of a moment (seconds since 1970) as "%Y/%m/%d (%a)  %H:%M:%S", with the
// weekday in Japanese ("日" to "土"), as the file lists show it.
std::string FormatFileDate(std::int64_t secondsSinceEpoch);

// Closes the output and forgets the dump list path (for tests).
void ResetDumpEngine();

}  // namespace console
