// Writes the binary files of a site from readable text descriptions, for the
// tests and the demo installation. Usage: see kUsage below (also --help).

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "description_parser.h"
#include "image_description.h"
#include "platform/cp932.h"
#include "platform/file_size_limit.h"
#include "platform/replacing_file.h"
#include "platform/text_file.h"
#include "service/image_file.h"
#include "service/shared_memory_definitions.h"

namespace {

// Printed by main through platform::cp932::ToUtf8 in two cases: on stdout with exit code 0 when
// help is asked for, and on stderr with exit code 2 for any call whose arguments match no command,
// so it is the only help the tool gives.
constexpr const char* kUsage = R"(usage: shmdef_writer <command> <input> <output>
       shmdef_writer --help

commands:
  definitions   write a shared-memory definition file (SharedMem_Define.dat)
                from a text description
  image         write an image: the management file <output> (its name ends
                in .mng) and the data file beside it, from a text description

The input is UTF-8 text (CR LF or LF). Texts are stored as CP932. The
characters Japanese input methods give for CP932's wave dash, double bar,
minus, cent, pound, not and dash (U+301C, U+2016, U+2212, U+00A2, U+00A3,
U+00AC, U+2014) are stored as those codes (0x8160, 0x8161, 0x817C, 0x8191,
0x8192, 0x81CA, 0x815C), which the console shows as ～ ∥ － ￠ ￡ ￢ ―. A text
with a character CP932 has no code for (such as the euro sign), a byte that
is no UTF-8 or a NUL byte is refused. Paths (<input>, <output>, DataFromFile)
name files exactly as given, byte for byte: they are never converted. Blank
lines and lines starting with '#' are ignored. Sections start with a line
that names them in brackets ([header], [record], [image]); every other line
is "Key = Value" (blanks around the key and the value are dropped; a value
may be empty). Numbers are unsigned 32-bit, decimal or 0x hexadecimal. Keys
may come in any order; a key left out is 0 or empty. A text longer than its
field (the byte counts below are CP932 bytes) is refused. Every refusal names
the line of the input at fault (a missing [image]: none) and writes nothing.

definitions:
  [header]   at most once, anywhere in the file
    NameMode                 number: 2 marks the object names as wide-character
                             names; on this system both modes give the same
                             names
    SystemTitle              text, at most 127 bytes: title of the main window,
                             the sequence window and the system-management
                             window
    ManualDocumentName       text, at most 255 bytes: base name, without
                             extension, of the manual document in the root's
                             sys folder
    The Show keys are numbers; a group of the main window is shown only when
    its key is 1 (a start that failed shows every group):
    ShowSystemManagement     the button "システム管理操作..." (also shown when
                             the system INI file sets SYSTEM_MNGOPE)
    ShowSequence             the button "シーケンス操作 ..."
    ShowUpdate               the group "操作【更新】": write the edited values
                             and the initial values of the page
    ShowImageData            the group "操作【共有メモリイメージデータ】": load,
                             save and the binary display
    ShowRadixSelect          the group "【変換タイプ】": hexadecimal or decimal
    ShowEndian               the group "【エンディアン】": byte order
    ShowSiteName             the site name banner
    ShowMemorySelect         the group "【共有メモリ選択】": the memory list,
                             its address, size, def name and mapping name
    ShowAllocationFile       the site's operation allocation file and its
                             comment
    ShowDefinitionSelect     the group "【設定定義CSVファイル選択】": the list of
                             pages
    ShowDefinitionName       the file name of the page shown
    ShowPageButtons          the 50 page buttons
    ShowCsvXlsButtons        the buttons "csv" and "xls" of the page
    ShowStepExecution        number, not 0 shows the step-execution check box
                             of the sequence runner
    SiteHistoryWorkbookName  text, at most 63 bytes: the site history workbook
                             in the site's sys folder
    SiteSysFileName          text, at most 127 bytes: a file of the site's sys
                             folder (not used by the console)
    SiteIniFileName          text, at most 191 bytes: a file of the site's ini
                             folder (not used by the console)
  [record]   one per memory, in file order (record 1 first), at most 256
    InUse                    number, 1 when left out; 0 ends the used records:
                             this record and every later one are not opened
    MappingName              text, at most 63 bytes: name of the shared memory
                             (a POSIX shared-memory object "/<name>"; a leading
                             "Global\" or "Local\" is dropped); no '/', and
                             not empty, "." or ".." once the prefix is dropped
    PreferredAddress         number: address the view is mapped at, 0 =
                             anywhere
    Size                     number above 0 in a record in use: bytes of the
                             memory; an existing memory smaller than this
                             cannot be attached
    MutexName                text, at most 63 bytes: name of the memory's mutex
                             (the file /dev/shm/<name>.mutex); no '/', and no
                             prefix with nothing after it
    InitialiseFlag           number: shown as 有り (not 0) or 無し in the
                             system-management window; the console zeroes
                             every memory it creates whatever it says
    DisplayName              text, at most 63 bytes: the memory's name as the
                             user sees it and the site INI file names it
    DefName                  text, at most 63 bytes: the memory's name in the
                             def statements of sequences

  The output is always 70,536 bytes: the header, then 256 records, unused
  records zero.

image:
  [image]    exactly once
    MemoryName               text, at most 63 bytes: def name or display name
                             of the memory the image belongs to
    MemorySize               number, bytes of the whole memory
    RelativeAddress          number, offset of the saved range in the memory
    RangeSize                number, bytes of the range
    PositionKind             number: 0 the range is the data file's start,
                             1 at BytePosition, 2 at record RecordNumber
    BytePosition             number, unsigned 64-bit
    HeaderSize  RecordSize   numbers: record N starts at
                             HeaderSize + (N - 1) * RecordSize
    RecordNumber             number, counted from 1
    MaskPattern              text, at most 15 bytes; ZORVEKImage_ptn when
                             left out (an empty value stores none)
    DataFileName             text, at most 127 bytes, a name without folder;
                             empty: the output's name with .bin for .mng
    Data                     hex bytes separated by blanks ("01 0a FF");
                             each Data line appends to the ones before it
    DataFromFile             the data file's bytes are this file's (a path,
                             exactly as given, relative to the description's
                             folder); not together with Data
    Fill                     number 0 to 255 (0 when left out)

  The data file is written into the output's folder: the Data bytes (or the
  file's), then Fill bytes up to the end of the range at its position (a
  position in the output's name, "-NNNNNNNN-BP.mng" or "-NNNNNNNN-RP.mng",
  counts as readers count it). The management file is the 256-byte record.

examples:
  [header]
  SystemTitle = Demo system
  ShowMemorySelect = 1
  [record]
  MappingName = DEMO_SHM_1
  Size = 4096
  MutexName = DEMO_MTX_1
  DisplayName = Memory 1
  DefName = MEM1

  [image]
  MemoryName = MEM1
  MemorySize = 4096
  RangeSize = 4096
  Data = 01 00 00 00
  Data = 2a 00 00 00
)";

using platform::files::ReplacingFile;
using shmdef::InputError;

// The description at inputPath; nothing after saying why it cannot be read.
std::optional<std::string> ReadInput(const std::string& inputPath) {
    // The path is handed over as the system's bytes, unconverted; an empty optional means the file
    // could not be read, and the message is printed here so that each caller only has to return 1.
    std::optional<std::string> text = platform::ReadWholeFileAtSystemPath(inputPath);
    // Only the path is named: this function has nothing that says why the read failed.
    if (!text) std::fprintf(stderr, "shmdef_writer: cannot read %s\n", inputPath.c_str());
    return text;
}

// "input:line: message", or "input: message" for a refusal of no single line.
void ReportInputError(const std::string& inputPath, const InputError& error) {
    if (error.line > 0) {
        std::fprintf(stderr, "%s:%d: %s\n", inputPath.c_str(), error.line, error.message.c_str());
    } else {
        std::fprintf(stderr, "%s: %s\n", inputPath.c_str(), error.message.c_str());
    }
}

// Writes bytes as the new contents of path beside the old file, which stays as it was until
// Replace (or ReplaceBoth) puts the new one in place; false (errno set) when they could not all
// be written and put on the disk.
bool Stage(ReplacingFile& file, const std::string& path, std::string_view bytes) {
    // The && chain stops at the first failure, so Finish runs only after every byte was written,
    // and a false result leaves errno from the call that failed for NotWritten. Synced durability
    // makes Finish succeed only once the bytes are on the disk; the old file at path is untouched
    // until the caller calls Replace or ReplaceBoth.
    return file.OpenSystemPath(path, ReplacingFile::Durability::Synced) &&
           file.Write(bytes.data(), bytes.size()) && file.Finish();
}

// Says that path was not written (errno tells why) and gives the exit code of a failure.
int NotWritten(const std::string& path) {
    // errno is copied before anything else runs, because the calls that build and print the
    // message may change it.
    const int failure = errno;
    std::fprintf(stderr, "shmdef_writer: cannot write %s: %s\n", path.c_str(),
                 std::strerror(failure));
    // Write failures share exit code 1 with unreadable or refused input; only a wrong command line
    // gives 2.
    return 1;
}

// ---- definitions ------------------------------------------------------------

int WriteDefinitions(const std::string& inputPath, const std::string& outputPath) {
    // An unreadable input has already been reported by ReadInput.
    const std::optional<std::string> text = ReadInput(inputPath);
    if (!text) return 1;
    shmdef::DefinitionDescription definitions;
    try {
        // The parser throws InputError carrying the line at fault; nothing has been opened for
        // writing yet, so a refusal leaves the output as it was.
        definitions = shmdef::ParseDefinitionDescription(*text);
    } catch (const InputError& error) {
        ReportInputError(inputPath, error);
        return 1;
    }
    std::string error;
    // The encoder signals a refusal by returning an empty vector and putting its reason into
    // error; a successful result is never empty, since the file is always the header plus 256
    // records.
    const std::vector<std::byte> bytes =
        service::EncodeSharedMemDefinitions(definitions.header, definitions.records, &error);
    if (bytes.empty()) {
        // The encoder's reason is tied to no input line, so only the input path prefixes it.
        std::fprintf(stderr, "%s: %s\n", inputPath.c_str(), error.c_str());
        return 1;
    }
    ReplacingFile file;
    // Replace is called only when staging succeeded, and a failure of either step is reported the
    // same way, with the errno it left.
    if (!Stage(file, outputPath,
               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) ||
        !file.Replace()) {
        return NotWritten(outputPath);
    }
    return 0;
}

// ---- image ------------------------------------------------------------------

int WriteImage(const std::string& inputPath, const std::string& outputPath) {
    // The name is checked before the input is even read, because the data file's default name
    // swaps this ".mng" for ".bin" and readers look for the range at a position that may be
    // encoded in this name; a wrong name reads and writes nothing.
    if (!outputPath.ends_with(".mng")) {
        std::fprintf(stderr, "shmdef_writer: %s: the management file's name must end in .mng\n",
                     outputPath.c_str());
        return 1;
    }
    const std::optional<std::string> text = ReadInput(inputPath);
    if (!text) return 1;
    shmdef::ImageDescription description;
    std::string data;
    try {
        description = shmdef::ParseImageDescription(*text);
        // ImageData runs inside the same try because it also throws InputError (for DataFromFile,
        // for instance) with the key's line, and it needs the output path to find where readers of
        // that management file expect the range.
        data = shmdef::ImageData(description, inputPath, outputPath);
    } catch (const InputError& error) {
        ReportInputError(inputPath, error);
        return 1;
    }
    // Uses DataFileName from the record when it is given, else the output's name with .bin for
    // .mng, always in the output's folder.
    const std::string dataPath = shmdef::ImageDataPath(outputPath, description.record);
    // The record's encoded form is the 256-byte contents of the management file; recordBytes only
    // views it, so record must outlive the staging below.
    const service::ImageRecordBytes record = service::EncodeImageRecord(description.record);
    const std::string_view recordBytes(reinterpret_cast<const char*>(record.data()), record.size());
    // Both files are written whole before either is put in place, the data first, so that a
    // failure leaves the old pair as it was and never a record that points at missing data.
    ReplacingFile dataFile;
    ReplacingFile recordFile;
    // When the data cannot be staged, the record is never staged either, and neither old file is
    // touched.
    if (!Stage(dataFile, dataPath, data)) return NotWritten(dataPath);
    if (!Stage(recordFile, outputPath, recordBytes)) return NotWritten(outputPath);
    // ReplaceBoth puts the staged pair in place and reports which of the two could not be
    // replaced: First is the data file, Second the management file, each reported under its own
    // path with the errno it left.
    switch (platform::files::ReplaceBoth(dataFile, recordFile)) {
        case platform::files::PairFailure::None:
            return 0;
        case platform::files::PairFailure::First:
            return NotWritten(dataPath);
        case platform::files::PairFailure::Second:
            return NotWritten(outputPath);
    }
    // Reached only if ReplaceBoth gives a value outside the three cases handled, which is then
    // counted as a failure.
    return 1;
}

// One subcommand: its name and what it does with the input and output paths (the system's
// bytes, exactly as given).
struct Command {
    // Compared with argv[1] byte for byte, so a command must be spelled exactly, in lower case.
    const char* name;
    // Returns the process's exit code: 0 when written, 1 when anything was refused or could not be
    // read or written.
    int (*run)(const std::string& input, const std::string& output);
};

// main scans this table in order and runs the first entry whose name matches; a new subcommand
// only needs an entry here with a function of the same signature.
constexpr Command kCommands[] = {
    {"definitions", WriteDefinitions},
    {"image", WriteImage},
};

}  // namespace

// Exit codes: 0 for success or help, 1 for a refused or failed command, 2 for a command line that
// matches nothing.
int main(int argc, char** argv) {
    // A write past a file-size limit then fails (EFBIG) like any other, and the old file stays,
    // instead of the signal ending the tool halfway.
    platform::IgnoreFileSizeSignal();
    // Help is given only when the flag is the single argument; "--help" followed by anything else
    // falls through to the usage on stderr with exit code 2.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(platform::cp932::ToUtf8(kUsage).c_str(), stdout);
        return 0;
    }
    // Every command takes exactly an input and an output path; any other count, or an unknown
    // command name, skips the table and ends in the usage message.
    if (argc == 4) {
        for (const Command& command : kCommands) {
            if (std::strcmp(argv[1], command.name) == 0) {
                // argv[2] and argv[3] become std::string without any conversion, so the paths
                // reach the file calls as the system's bytes.
                return command.run(argv[2], argv[3]);
            }
        }
    }
    // Misuse goes to stderr so that the usage never mixes with any output a caller reads from
    // stdout, and its exit code 2 tells it apart from a failed write.
    std::fputs(platform::cp932::ToUtf8(kUsage).c_str(), stderr);
    return 2;
}
