#pragma once
// The settings of the two dump dialogs without their widgets: the initial
// numbers, the texts of the fields, and the checks at OK, each one function
// from the fields' texts to the first failing message. Numbers are typed with
// base 0 ("0x" hexadecimal, a leading 0 octal, else decimal); sums and
// differences are exact, so no value passes a check by wrapping around.

#include <cstdint>
#include <string>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/images/checked.h"

namespace console {

// Record sizes a dump accepts: the engine reads at most this much at once.
inline constexpr std::uint32_t kLargestDumpRecord = kDumpReadBufferSize;

// ---- The file dump ("バイナリダンプ指定表示") ------------------------------------------

enum FileDumpMode : int { kDumpWithinFile = 0, kRecordDump = 1, kDumpWithinRecords = 2 };

struct FileDumpSettings {
    int DumpMode = kDumpWithinFile;
    bool HexDisplay = true;  // the fields show hexadecimal (else decimal) numbers
    std::uint64_t FileSize = 0;
    std::uint64_t StartPosition = 0;
    std::uint64_t FileDumpSize = 0;
    std::uint32_t StartRecord = 1;
    std::uint32_t RecordSize = 0x7FFFFFFF;
    std::uint32_t RecordDumpStart = 0;
    std::uint32_t RecordDumpSize = 0x7FFFFFFF;
};

// The texts of the file dump dialog's number fields.
struct FileDumpFields {
    std::string FileSize;
    std::string StartPosition;
    std::string FileDumpSize;
    std::string StartRecord;
    std::string RecordSize;
    std::string RecordDumpStart;
    std::string RecordDumpSize;
};

// Which record fields a mode enables (the start and dump size are always enabled).
struct FileDumpEnables {
    bool StartRecord = false;
    bool RecordSize = false;
    bool RecordDumpStart = false;
    bool RecordDumpSize = false;
};

// A dialog opened on a file of `fileSize` bytes: the whole file from its start.
FileDumpSettings InitialFileDumpSettings(std::uint64_t fileSize);
// The numbers as the fields show them in the settings' radix.
FileDumpFields FormatFileDumpFields(const FileDumpSettings& settings);
// The fields read back into the numbers (a radio click converts what is typed).
void ReadFileDumpFields(const FileDumpFields& fields, FileDumpSettings& settings);
FileDumpEnables FileDumpFieldsEnabled(int mode);

// "ダンプ実行": reads the fields into `settings` as it checks them; the first failing
// message, or empty when the dump may run.
std::string CheckFileDump(const FileDumpFields& fields, FileDumpSettings& settings);
// The engine's parameters for checked settings.
FileDumpParameters FileDumpParametersOf(const FileDumpSettings& settings,
                                        const std::string& inputPath,
                                        const std::string& outputPath);

// What the image dialogs' "バイナリダンプ表示" buttons hand to the file dump dialog.
struct FileDumpRequest {
    std::string Caption;       // "バイナリダンプ指定表示"
    std::string FileNameText;  // the file's name and extension
    std::string InputPath;
    std::string OutputPath;  // the input path and "_bin.txt"
    FileDumpSettings Settings;
};
// The request for listed file `listedName` of `folder`; the message to show, or nothing at all
// for a name too short or a file that has gone.
Checked<FileDumpRequest> PrepareFileDump(const std::string& folder, const std::string& listedName);
// After the file dump dialog's OK: opens the dump's output, or reports that it was not made.
void ShowFileDumpOutput(const std::string& outputPath);

// ---- The memory dump ("バイナリダンプ表示指定") -----------------------------------------

struct MemoryDumpSettings {
    bool RecordMode = false;  // dump by records (else one block)
    std::uint32_t StartOffset = 0;
    std::uint32_t MemorySize = 0;
    std::uint32_t DumpSize = 0;
    std::uint32_t RecordSize = 0;
};

struct MemoryDumpFields {
    std::string StartOffset;
    std::string RecordSize;
    std::string DumpSize;
};

// A dialog opened at `startOffset` of a memory of `memorySize` bytes.
MemoryDumpSettings InitialMemoryDumpSettings(std::uint32_t startOffset, std::uint32_t memorySize);
// The stored numbers as the fields show them ("0x%08x"); a radio click shows them again.
MemoryDumpFields FormatMemoryDumpFields(const MemoryDumpSettings& settings);
// OK: reads the fields into `settings` as it checks them; the first failing message, or empty.
std::string CheckMemoryDump(const MemoryDumpFields& fields, MemoryDumpSettings& settings);

}  // namespace console
