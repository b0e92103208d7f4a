// Writes the binary files of a site from readable text descriptions, for the
// tests and the demo installation. Usage: see kUsage below (also --help).

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "service/image_file.h"
#include "service/shared_memory_definitions.h"

namespace {

constexpr const char* kUsage = R"(usage: shmdef_writer <command> <input> <output>
       shmdef_writer --help

commands:
  definitions   write a shared-memory definition file (SharedMem_Define.dat)
                from a text description
  image         write an image: the management file <output> (its name ends
                in .mng) and the data file beside it, from a text description

The input is UTF-8 text (CR LF or LF). Texts are stored as CP932: a text with
a character CP932 cannot write (such as the euro sign), a byte that is no
UTF-8 or a NUL byte is refused. Blank lines
and lines starting with '#' are ignored. Sections start with a line that names
them in brackets ([header], [record], [image]); every other line is
"Key = Value" (blanks around the key and the value are dropped; a value may be
empty). Numbers are unsigned 32-bit, decimal or 0x hexadecimal. Keys may come
in any order; a key left out is 0 or empty. A text longer than its field (the
byte counts below are CP932 bytes) is refused. Every refusal names the line of
the input and writes nothing.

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
    DataFromFile             the data file's bytes are this file's (a path
                             relative to the description's folder); not
                             together with Data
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

// A failure with the place it was found.
struct InputError {
    std::string message;
    int line = 0;  // the line it names, when not the line being read
};

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// An unsigned decimal or 0x hexadecimal number up to `limit`: digits only, no sign or blanks.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t limit) {
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return std::nullopt;
    }
    const bool hexadecimal =
        text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::optional<std::uint64_t> value =
        platform::ParseStrictUnsigned64(text, hexadecimal ? 16 : 10);
    if (!value || *value > limit) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
    std::optional<std::uint64_t> value = ParseUnsigned(text, UINT32_MAX);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

// The CP932 bytes of a UTF-8 text; throws InputError naming the first character that CP932
// cannot write, or the first byte that is no UTF-8.
std::string StrictCp932(std::string_view utf8) {
    platform::cp932::StrictConversion converted = platform::cp932::FromUtf8Strict(utf8);
    using Failure = platform::cp932::StrictConversion::Failure;
    if (converted.failure == Failure::NotUtf8) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(utf8[converted.at]));
        throw InputError{std::string("byte ") + byte + " is no UTF-8"};
    }
    if (converted.failure == Failure::NotInCp932) {
        throw InputError{"'" + std::string(utf8.substr(converted.at, converted.length)) +
                         "' cannot be written in CP932"};
    }
    return std::move(converted.text);
}

// The keys of one section: each stores its value into the section's object.
using NumberField = std::function<std::uint32_t&()>;

// A text key: where its value goes and what the value may hold.
struct TextField {
    std::function<std::string&()> field;
    // Bytes of the stored field, its zero terminator included; 0 for a path that is only used
    // to find a file (its bytes then reach the system as they are).
    std::size_t fieldSize = 0;
    // The text names a shared memory or a mutex: a '/' makes a name that can never be opened.
    bool objectName = false;
};
// A key whose value is neither a 32-bit number nor a text; throws InputError on a bad value.
using ValueHandler = std::function<void(std::string_view value)>;

struct SectionKeys {
    std::map<std::string, NumberField, std::less<>> numbers;
    std::map<std::string, TextField, std::less<>> texts;
    std::map<std::string, ValueHandler, std::less<>> others;

    void Number(const char* name, std::uint32_t& field) {
        numbers[name] = [&field]() -> std::uint32_t& { return field; };
    }
    void Text(const char* name, std::string& field, std::size_t fieldSize,
              bool objectName = false) {
        texts[name] = {[&field]() -> std::string& { return field; }, fieldSize, objectName};
    }
    void Path(const char* name, std::string& field) {
        texts[name] = {[&field]() -> std::string& { return field; }, 0, false};
    }
};

// The name without a leading "Global\\" or "Local\\", as the console opens it.
std::string_view WithoutNamespacePrefix(std::string_view name) {
    for (const std::string_view prefix :
         {std::string_view("Global\\"), std::string_view("Local\\")}) {
        if (name.starts_with(prefix)) return name.substr(prefix.size());
    }
    return name;
}

// The value of a text key as it is stored; throws InputError for a value the field cannot hold.
std::string StoredText(std::string_view key, std::string_view value, const TextField& text) {
    if (text.fieldSize == 0) {
        return platform::cp932::FromUtf8(value);
    }
    // The field ends at its first NUL: the name stored would not be the name written.
    if (value.find('\0') != std::string_view::npos) {
        throw InputError{std::string(key) + " holds a NUL byte"};
    }
    std::string stored = StrictCp932(value);
    if (stored.size() >= text.fieldSize) {
        throw InputError{std::string(key) + " holds " + std::to_string(stored.size()) +
                         " bytes; its field takes at most " + std::to_string(text.fieldSize - 1)};
    }
    if (text.objectName && stored.find('/') != std::string::npos) {
        throw InputError{std::string(key) + " '" + std::string(value) +
                         "' holds a '/': no object of that name can be opened"};
    }
    if (text.objectName && !stored.empty()) {
        const std::string_view bare = WithoutNamespacePrefix(stored);
        if (bare.empty() || bare == "." || bare == "..") {
            throw InputError{std::string(key) + " '" + std::string(value) +
                             "' names no object that can be opened"};
        }
    }
    return stored;
}

SectionKeys HeaderKeys(service::SharedMemDefinitionHeader& h) {
    SectionKeys keys;
    keys.Number("NameMode", h.NameMode);
    keys.Text("SystemTitle", h.SystemTitle, service::kSystemTitleField);
    keys.Text("ManualDocumentName", h.ManualDocumentName, service::kManualDocumentNameField);
    keys.Number("ShowSystemManagement", h.ShowSystemManagement);
    keys.Number("ShowSequence", h.ShowSequence);
    keys.Number("ShowUpdate", h.ShowUpdate);
    keys.Number("ShowImageData", h.ShowImageData);
    keys.Number("ShowRadixSelect", h.ShowRadixSelect);
    keys.Number("ShowEndian", h.ShowEndian);
    keys.Number("ShowSiteName", h.ShowSiteName);
    keys.Number("ShowMemorySelect", h.ShowMemorySelect);
    keys.Number("ShowAllocationFile", h.ShowAllocationFile);
    keys.Number("ShowDefinitionSelect", h.ShowDefinitionSelect);
    keys.Number("ShowDefinitionName", h.ShowDefinitionName);
    keys.Number("ShowPageButtons", h.ShowPageButtons);
    keys.Number("ShowCsvXlsButtons", h.ShowCsvXlsButtons);
    keys.Number("ShowStepExecution", h.ShowStepExecution);
    keys.Text("SiteHistoryWorkbookName", h.SiteHistoryWorkbookName,
              service::kSiteHistoryWorkbookNameField);
    keys.Text("SiteSysFileName", h.SiteSysFileName, service::kSiteSysFileNameField);
    keys.Text("SiteIniFileName", h.SiteIniFileName, service::kSiteIniFileNameField);
    return keys;
}

SectionKeys RecordKeys(service::SharedMemDefinitionRecord& r) {
    SectionKeys keys;
    keys.Number("InUse", r.InUse);
    keys.Text("MappingName", r.MappingName, service::kRecordNameField, true);
    keys.Number("PreferredAddress", r.PreferredAddress);
    keys.Number("Size", r.Size);
    keys.Text("MutexName", r.MutexName, service::kRecordNameField, true);
    keys.Number("InitialiseFlag", r.InitialiseFlag);
    keys.Text("DisplayName", r.DisplayName, service::kRecordNameField);
    keys.Text("DefName", r.DefName, service::kRecordNameField);
    return keys;
}

void SetKey(const SectionKeys& keys, std::string_view key, std::string_view value) {
    if (auto number = keys.numbers.find(key); number != keys.numbers.end()) {
        std::optional<std::uint32_t> parsed = ParseNumber(value);
        if (!parsed) {
            throw InputError{"'" + std::string(value) + "' is no unsigned 32-bit number"};
        }
        number->second() = *parsed;
    } else if (auto text = keys.texts.find(key); text != keys.texts.end()) {
        text->second.field() = StoredText(key, value, text->second);
    } else if (auto other = keys.others.find(key); other != keys.others.end()) {
        other->second(value);
    } else {
        throw InputError{"unknown key '" + std::string(key) + "'"};
    }
}

// A kind of section: the line that starts it and the keys of the object it fills. `start`
// throws InputError when the section may not start (again).
// The line of each key given in a section.
using KeyLines = std::map<std::string, int, std::less<>>;

// A kind of section: the line that starts it, the keys of the object it fills, and what checks
// the object once the section ends (given the heading's line and the keys' lines; throws
// InputError naming the line at fault).
struct Section {
    std::string_view heading;
    std::function<SectionKeys()> start;
    std::function<void(int headingLine, const KeyLines& keyLines)> finish = {};
};

// Reads a description line by line into the objects of its sections.
class DescriptionParser {
  public:
    explicit DescriptionParser(std::vector<Section> sections) : sections_(std::move(sections)) {}

    void Line(std::string_view raw, int number) {
        number_ = number;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') {
            return;
        }
        if (line.front() == '[') {
            StartSection(line);
        } else {
            KeyLine(line);
        }
    }

    // Ends the section being read (at a new section or the end of the description).
    void End() {
        if (current_ != nullptr && current_->finish) current_->finish(headingLine_, keyLines_);
        current_ = nullptr;
    }

  private:
    void StartSection(std::string_view line) {
        for (const Section& section : sections_) {
            if (line == section.heading) {
                End();
                keys_ = section.start();
                current_ = &section;
                headingLine_ = number_;
                keyLines_.clear();
                return;
            }
        }
        throw InputError{"unknown section " + std::string(line)};
    }

    void KeyLine(std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            throw InputError{"expected Key = Value"};
        }
        if (!keys_) {
            throw InputError{"a key before " + Headings()};
        }
        const std::string_view key = Trim(line.substr(0, equals));
        SetKey(*keys_, key, Trim(line.substr(equals + 1)));
        keyLines_[std::string(key)] = number_;
    }

    // "[a]", "[a] or [b]", "[a], [b] or [c]".
    std::string Headings() const {
        std::string list;
        for (std::size_t i = 0; i < sections_.size(); ++i) {
            if (i > 0) {
                list += i + 1 == sections_.size() ? " or " : ", ";
            }
            list += sections_[i].heading;
        }
        return list;
    }

    std::vector<Section> sections_;
    std::optional<SectionKeys> keys_;
    const Section* current_ = nullptr;
    int number_ = 0;
    int headingLine_ = 0;
    KeyLines keyLines_;
};

// Feeds the file at inputPath to parser; false after reporting the first failure with its line.
bool ReadDescription(const std::string& inputPath, DescriptionParser& parser) {
    platform::TextFileReader reader;
    if (!reader.Open(inputPath)) {
        std::fprintf(stderr, "shmdef_writer: cannot read %s\n", inputPath.c_str());
        return false;
    }
    std::string line;
    int number = 1;
    try {
        for (; reader.ReadLine(line); ++number) parser.Line(line, number);
        parser.End();
    } catch (const InputError& error) {
        std::fprintf(stderr, "%s:%d: %s\n", inputPath.c_str(),
                     error.line != 0 ? error.line : number, error.message.c_str());
        return false;
    }
    return true;
}

bool WriteFile(const std::string& path, const std::vector<std::byte>& bytes) {
    platform::files::ExclusiveFile file;
    return file.Open(path, platform::files::OpenMode::Truncate) ==
               platform::files::OpenResult::Opened &&
           file.WriteAt(0, bytes.data(), bytes.size());
}

// ---- definitions ------------------------------------------------------------

struct Definitions {
    service::SharedMemDefinitionHeader header;
    service::SharedMemDefinitionRecords records;
    bool seenHeader = false;
    std::size_t recordCount = 0;
    bool usedEnded = false;  // a record with InUse = 0 came: the later ones are not opened
};

// The line of key, else the section's heading line.
int LineOf(const KeyLines& keyLines, std::string_view key, int headingLine) {
    const auto found = keyLines.find(key);
    return found == keyLines.end() ? headingLine : found->second;
}

std::vector<Section> DefinitionSections(Definitions& out) {
    auto header = [&out] {
        if (out.seenHeader) {
            throw InputError{"a second [header]"};
        }
        out.seenHeader = true;
        return HeaderKeys(out.header);
    };
    auto record = [&out] {
        if (out.recordCount == service::kDefinitionRecordCount) {
            throw InputError{"more than 256 records"};
        }
        service::SharedMemDefinitionRecord& next = out.records[out.recordCount++];
        next.InUse = 1;
        return RecordKeys(next);
    };
    // A record the console opens must name a memory it can attach.
    auto finishRecord = [&out](int headingLine, const KeyLines& keyLines) {
        const service::SharedMemDefinitionRecord& last = out.records[out.recordCount - 1];
        if (out.usedEnded) return;
        if (last.InUse == 0) {
            out.usedEnded = true;
            return;
        }
        if (last.Size == 0) {
            throw InputError{"the record's Size is 0: no memory of 0 bytes can be opened",
                             LineOf(keyLines, "Size", headingLine)};
        }
    };
    return {{"[header]", header}, {"[record]", record, finishRecord}};
}

int WriteDefinitions(const std::string& inputPath, const std::string& outputPath) {
    Definitions definitions;
    DescriptionParser parser(DefinitionSections(definitions));
    if (!ReadDescription(inputPath, parser)) {
        return 1;
    }
    std::string error;
    const std::vector<std::byte> bytes =
        service::EncodeSharedMemDefinitions(definitions.header, definitions.records, &error);
    if (bytes.empty()) {
        std::fprintf(stderr, "%s: %s\n", inputPath.c_str(), error.c_str());
        return 1;
    }
    if (!WriteFile(outputPath, bytes)) {
        std::fprintf(stderr, "shmdef_writer: cannot write %s\n", outputPath.c_str());
        return 1;
    }
    return 0;
}

// ---- image ------------------------------------------------------------------

// The largest data file the image command writes; a bigger one is a slip in a number.
constexpr std::uint64_t kMaxDataFileSize = 256u << 20;

struct ImageDescription {
    service::ImageRecord record;
    std::string data;  // the bytes of the Data lines
    std::string dataFromFile;
    std::uint32_t fill = 0;
    bool seenImage = false;
};

// Appends the hex bytes of one Data line ("01 0a FF") to data.
void AppendHexBytes(std::string_view value, std::string& data) {
    std::size_t at = 0;
    while ((at = value.find_first_not_of(" \t", at)) != std::string_view::npos) {
        const std::size_t end = std::min(value.find_first_of(" \t", at), value.size());
        const std::string_view token = value.substr(at, end - at);
        std::optional<std::uint64_t> byte;
        if (token.size() <= 2) {
            byte = ParseUnsigned("0x" + std::string(token), 0xFF);
        }
        if (!byte) {
            throw InputError{"'" + std::string(token) + "' is no hex byte"};
        }
        data.push_back(static_cast<char>(*byte));
        at = end;
    }
}

SectionKeys ImageKeys(ImageDescription& d) {
    service::ImageRecord& r = d.record;
    SectionKeys keys;
    using Layout = service::ImageRecordLayout;
    keys.Text("MemoryName", r.MemoryName, Layout::kMemoryNameSize);
    keys.Number("MemorySize", r.MemorySize);
    keys.Number("RelativeAddress", r.RelativeAddress);
    keys.Number("RangeSize", r.RangeSize);
    keys.Number("PositionKind", r.PositionKind);
    keys.Number("HeaderSize", r.HeaderSize);
    keys.Number("RecordSize", r.RecordSize);
    keys.Number("RecordNumber", r.RecordNumber);
    keys.Text("MaskPattern", r.MaskPattern, Layout::kMaskPatternSize);
    keys.Text("DataFileName", r.DataFileName, Layout::kDataFileNameSize);
    keys.Path("DataFromFile", d.dataFromFile);
    keys.others["BytePosition"] = [&r](std::string_view value) {
        std::optional<std::uint64_t> parsed = ParseUnsigned(value, UINT64_MAX);
        if (!parsed) {
            throw InputError{"'" + std::string(value) + "' is no unsigned 64-bit number"};
        }
        r.BytePosition = *parsed;
    };
    keys.others["Fill"] = [&d](std::string_view value) {
        std::optional<std::uint64_t> parsed = ParseUnsigned(value, 0xFF);
        if (!parsed) {
            throw InputError{"'" + std::string(value) + "' is no byte (0 to 255)"};
        }
        d.fill = static_cast<std::uint32_t>(*parsed);
    };
    keys.others["Data"] = [&d](std::string_view value) { AppendHexBytes(value, d.data); };
    return keys;
}

std::vector<Section> ImageSections(ImageDescription& out) {
    auto image = [&out] {
        if (out.seenImage) {
            throw InputError{"a second [image]"};
        }
        out.seenImage = true;
        return ImageKeys(out);
    };
    return {{"[image]", image}};
}

// The folder part of path with its '/', empty for a bare name. '/' is never a CP932 trail byte.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Refuses a record that readers would refuse (the lengths of its texts were checked at their
// lines).
void CheckImageRecord(const service::ImageRecord& r) {
    if (!service::IsBareDataFileName(r.DataFileName)) {
        throw InputError{"DataFileName must be a file name without folder"};
    }
}

// The contents of the data file: the given bytes, then the fill up to the end of the range at
// the position where readers of managementPath look for it.
std::string ImageData(const ImageDescription& d, const std::string& inputPath,
                      const std::string& managementPath) {
    std::string data = d.data;
    if (!d.dataFromFile.empty()) {
        if (!d.data.empty()) {
            throw InputError{"Data and DataFromFile together"};
        }
        std::string source = d.dataFromFile;
        if (source.front() != '/') {
            source = FolderOf(inputPath) + source;
        }
        std::optional<std::string> read = platform::ReadWholeFile(source, kMaxDataFileSize + 1);
        if (!read) {
            throw InputError{"cannot read " + source};
        }
        data = std::move(*read);
    }
    service::ImageRecord where = d.record;
    service::ApplyPositionInName(managementPath, where);
    const std::uint64_t start = service::ImageDataOffset(where, where.BytePosition);
    const std::uint64_t end = start + d.record.RangeSize;
    if (end < start || end > kMaxDataFileSize || data.size() > kMaxDataFileSize) {
        throw InputError{"the data file would exceed " + std::to_string(kMaxDataFileSize) +
                         " bytes"};
    }
    if (data.size() < end) {
        data.resize(end, static_cast<char>(d.fill));
    }
    return data;
}

// Where the data file of managementPath goes: DataFileName in its folder, else its name with
// ".bin" for ".mng".
std::string DataPathOf(const std::string& managementPath, const service::ImageRecord& record) {
    if (!record.DataFileName.empty()) {
        return FolderOf(managementPath) + record.DataFileName;
    }
    return managementPath.substr(0, managementPath.size() - 4) + ".bin";
}

bool WriteBytes(const std::string& path, std::string_view bytes) {
    const auto* begin = reinterpret_cast<const std::byte*>(bytes.data());
    return WriteFile(path, std::vector<std::byte>(begin, begin + bytes.size()));
}

int WriteImage(const std::string& inputPath, const std::string& outputPath) {
    if (!outputPath.ends_with(".mng")) {
        std::fprintf(stderr, "shmdef_writer: %s: the management file's name must end in .mng\n",
                     outputPath.c_str());
        return 1;
    }
    ImageDescription description;
    description.record.MaskPattern = service::kImageMaskPattern;
    DescriptionParser parser(ImageSections(description));
    if (!ReadDescription(inputPath, parser)) {
        return 1;
    }
    std::string data;
    const std::string dataPath = DataPathOf(outputPath, description.record);
    try {
        if (!description.seenImage) {
            throw InputError{"no [image]"};
        }
        CheckImageRecord(description.record);
        if (dataPath == outputPath) {
            throw InputError{"DataFileName names the management file itself"};
        }
        data = ImageData(description, inputPath, outputPath);
    } catch (const InputError& error) {
        std::fprintf(stderr, "%s: %s\n", inputPath.c_str(), error.message.c_str());
        return 1;
    }
    const service::ImageRecordBytes record = service::EncodeImageRecord(description.record);
    const std::string_view recordBytes(reinterpret_cast<const char*>(record.data()), record.size());
    // The data first, so that a failure leaves no record that points at missing data.
    for (const auto& [path, bytes] :
         {std::pair{dataPath, std::string_view(data)}, std::pair{outputPath, recordBytes}}) {
        if (!WriteBytes(path, bytes)) {
            std::fprintf(stderr, "shmdef_writer: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

// One subcommand: its name and what it does with the input and output paths (CP932).
struct Command {
    const char* name;
    int (*run)(const std::string& input, const std::string& output);
};

constexpr Command kCommands[] = {
    {"definitions", WriteDefinitions},
    {"image", WriteImage},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(platform::cp932::ToUtf8(kUsage).c_str(), stdout);
        return 0;
    }
    if (argc == 4) {
        for (const Command& command : kCommands) {
            if (std::strcmp(argv[1], command.name) == 0) {
                return command.run(platform::cp932::FromUtf8(argv[2]),
                                   platform::cp932::FromUtf8(argv[3]));
            }
        }
    }
    std::fputs(platform::cp932::ToUtf8(kUsage).c_str(), stderr);
    return 2;
}
