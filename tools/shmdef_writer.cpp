// Writes the binary files of a site from readable text descriptions, for the
// tests and the demo installation. Usage: see kUsage below (also --help).

#include <algorithm>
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

The input is UTF-8 text (CR LF or LF). Texts are stored as CP932. Blank lines
and lines starting with '#' are ignored. Sections start with a line that names
them in brackets ([header], [record], [image]); every other line is
"Key = Value" (blanks around the key and the value are dropped; a value may be
empty). Numbers are unsigned 32-bit, decimal or 0x hexadecimal. Keys may come
in any order; a key left out is 0 or empty.

definitions:
  [header]   at most once, anywhere in the file
    NameMode                 number (2: wide-character object names)
    SystemTitle              text, at most 127 bytes in CP932
    ManualDocumentName       text, at most 255 bytes
    ShowSystemManagement     number; each Show key is 1 to show its group
    ShowSequence  ShowUpdate  ShowImageData  ShowRadixSelect  ShowEndian
    ShowSiteName  ShowMemorySelect  ShowAllocationFile  ShowDefinitionSelect
    ShowDefinitionName  ShowPageButtons  ShowCsvXlsButtons  ShowStepExecution
    SiteHistoryWorkbookName  text, at most 63 bytes
    SiteSysFileName          text, at most 127 bytes
    SiteIniFileName          text, at most 191 bytes
  [record]   one per memory, in file order (record 1 first), at most 256
    InUse                    number, 1 when left out; 0 ends the used records
    MappingName              text, at most 63 bytes (name of the shared memory)
    PreferredAddress         number, 0 = anywhere
    Size                     number, bytes
    MutexName                text, at most 63 bytes
    InitialiseFlag           number
    DisplayName              text, at most 63 bytes
    DefName                  text, at most 63 bytes

  The output is always 70,536 bytes: the header, then 256 records, unused
  records zero.

image:
  [image]    exactly once
    MemoryName               text, at most 63 bytes: def name or display name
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

// The keys of one section: each stores its value into the section's object.
using NumberField = std::function<std::uint32_t&()>;
using TextField = std::function<std::string&()>;
// A key whose value is neither a 32-bit number nor a text; throws InputError on a bad value.
using ValueHandler = std::function<void(std::string_view value)>;

struct SectionKeys {
    std::map<std::string, NumberField, std::less<>> numbers;
    std::map<std::string, TextField, std::less<>> texts;
    std::map<std::string, ValueHandler, std::less<>> others;

    void Number(const char* name, std::uint32_t& field) {
        numbers[name] = [&field]() -> std::uint32_t& { return field; };
    }
    void Text(const char* name, std::string& field) {
        texts[name] = [&field]() -> std::string& { return field; };
    }
};

SectionKeys HeaderKeys(service::SharedMemDefinitionHeader& h) {
    SectionKeys keys;
    keys.Number("NameMode", h.NameMode);
    keys.Text("SystemTitle", h.SystemTitle);
    keys.Text("ManualDocumentName", h.ManualDocumentName);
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
    keys.Text("SiteHistoryWorkbookName", h.SiteHistoryWorkbookName);
    keys.Text("SiteSysFileName", h.SiteSysFileName);
    keys.Text("SiteIniFileName", h.SiteIniFileName);
    return keys;
}

SectionKeys RecordKeys(service::SharedMemDefinitionRecord& r) {
    SectionKeys keys;
    keys.Number("InUse", r.InUse);
    keys.Text("MappingName", r.MappingName);
    keys.Number("PreferredAddress", r.PreferredAddress);
    keys.Number("Size", r.Size);
    keys.Text("MutexName", r.MutexName);
    keys.Number("InitialiseFlag", r.InitialiseFlag);
    keys.Text("DisplayName", r.DisplayName);
    keys.Text("DefName", r.DefName);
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
        text->second() = platform::cp932::FromUtf8(value);
    } else if (auto other = keys.others.find(key); other != keys.others.end()) {
        other->second(value);
    } else {
        throw InputError{"unknown key '" + std::string(key) + "'"};
    }
}

// A kind of section: the line that starts it and the keys of the object it fills. `start`
// throws InputError when the section may not start (again).
struct Section {
    std::string_view heading;
    std::function<SectionKeys()> start;
};

// Reads a description line by line into the objects of its sections.
class DescriptionParser {
  public:
    explicit DescriptionParser(std::vector<Section> sections) : sections_(std::move(sections)) {}

    void Line(std::string_view raw) {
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

  private:
    void StartSection(std::string_view line) {
        for (const Section& section : sections_) {
            if (line == section.heading) {
                keys_ = section.start();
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
        SetKey(*keys_, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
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
};

// Feeds the file at inputPath to parser; false after reporting the first failure with its line.
bool ReadDescription(const std::string& inputPath, DescriptionParser& parser) {
    platform::TextFileReader reader;
    if (!reader.Open(inputPath)) {
        std::fprintf(stderr, "shmdef_writer: cannot read %s\n", inputPath.c_str());
        return false;
    }
    std::string line;
    for (int number = 1; reader.ReadLine(line); ++number) {
        try {
            parser.Line(line);
        } catch (const InputError& error) {
            std::fprintf(stderr, "%s:%d: %s\n", inputPath.c_str(), number, error.message.c_str());
            return false;
        }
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
};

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
    return {{"[header]", header}, {"[record]", record}};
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
    keys.Text("MemoryName", r.MemoryName);
    keys.Number("MemorySize", r.MemorySize);
    keys.Number("RelativeAddress", r.RelativeAddress);
    keys.Number("RangeSize", r.RangeSize);
    keys.Number("PositionKind", r.PositionKind);
    keys.Number("HeaderSize", r.HeaderSize);
    keys.Number("RecordSize", r.RecordSize);
    keys.Number("RecordNumber", r.RecordNumber);
    keys.Text("MaskPattern", r.MaskPattern);
    keys.Text("DataFileName", r.DataFileName);
    keys.Text("DataFromFile", d.dataFromFile);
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

// Refuses what would be cut or refused when the record is written or read back.
void CheckImageRecord(const service::ImageRecord& r) {
    using Layout = service::ImageRecordLayout;
    const struct {
        const char* name;
        const std::string& text;
        std::size_t fieldSize;
    } texts[] = {
        {"MemoryName", r.MemoryName, Layout::kMemoryNameSize},
        {"MaskPattern", r.MaskPattern, Layout::kMaskPatternSize},
        {"DataFileName", r.DataFileName, Layout::kDataFileNameSize},
    };
    for (const auto& field : texts) {
        if (field.text.size() >= field.fieldSize) {
            throw InputError{
                std::string(field.name) + " holds " + std::to_string(field.text.size()) +
                " bytes; its field takes at most " + std::to_string(field.fieldSize - 1)};
        }
    }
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
        std::fputs(kUsage, stdout);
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
    std::fputs(kUsage, stderr);
    return 2;
}
