// Writes the binary files of a site from readable text descriptions, for the
// tests and the demo installation. Usage: see kUsage below (also --help).

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "service/shared_memory_definitions.h"

namespace {

constexpr const char* kUsage = R"(usage: shmdef_writer <command> <input> <output>
       shmdef_writer --help

commands:
  definitions   write a shared-memory definition file (SharedMem_Define.dat)
                from a text description

The input is UTF-8 text (CR LF or LF). Texts are stored as CP932. Blank lines
and lines starting with '#' are ignored. Sections start with a line [header]
or [record]; every other line is "Key = Value" (blanks around the key and the
value are dropped; a value may be empty). Numbers are unsigned 32-bit, decimal
or 0x hexadecimal. Keys may come in any order; a key left out is 0 or empty.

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

example:
  [header]
  SystemTitle = Demo system
  ShowMemorySelect = 1
  [record]
  MappingName = DEMO_SHM_1
  Size = 4096
  MutexName = DEMO_MTX_1
  DisplayName = Memory 1
  DefName = MEM1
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

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (value > UINT32_MAX) {
            return std::nullopt;
        }
    }
    return static_cast<std::uint32_t>(value);
}

// The keys of one section: each stores its value into the section's object.
using NumberField = std::function<std::uint32_t&()>;
using TextField = std::function<std::string&()>;

struct SectionKeys {
    std::map<std::string, NumberField, std::less<>> numbers;
    std::map<std::string, TextField, std::less<>> texts;
};

SectionKeys HeaderKeys(service::SharedMemDefinitionHeader& h) {
    SectionKeys keys;
    auto number = [&keys](const char* name, std::uint32_t& field) {
        keys.numbers[name] = [&field]() -> std::uint32_t& { return field; };
    };
    auto text = [&keys](const char* name, std::string& field) {
        keys.texts[name] = [&field]() -> std::string& { return field; };
    };
    number("NameMode", h.NameMode);
    text("SystemTitle", h.SystemTitle);
    text("ManualDocumentName", h.ManualDocumentName);
    number("ShowSystemManagement", h.ShowSystemManagement);
    number("ShowSequence", h.ShowSequence);
    number("ShowUpdate", h.ShowUpdate);
    number("ShowImageData", h.ShowImageData);
    number("ShowRadixSelect", h.ShowRadixSelect);
    number("ShowEndian", h.ShowEndian);
    number("ShowSiteName", h.ShowSiteName);
    number("ShowMemorySelect", h.ShowMemorySelect);
    number("ShowAllocationFile", h.ShowAllocationFile);
    number("ShowDefinitionSelect", h.ShowDefinitionSelect);
    number("ShowDefinitionName", h.ShowDefinitionName);
    number("ShowPageButtons", h.ShowPageButtons);
    number("ShowCsvXlsButtons", h.ShowCsvXlsButtons);
    number("ShowStepExecution", h.ShowStepExecution);
    text("SiteHistoryWorkbookName", h.SiteHistoryWorkbookName);
    text("SiteSysFileName", h.SiteSysFileName);
    text("SiteIniFileName", h.SiteIniFileName);
    return keys;
}

SectionKeys RecordKeys(service::SharedMemDefinitionRecord& r) {
    SectionKeys keys;
    auto number = [&keys](const char* name, std::uint32_t& field) {
        keys.numbers[name] = [&field]() -> std::uint32_t& { return field; };
    };
    auto text = [&keys](const char* name, std::string& field) {
        keys.texts[name] = [&field]() -> std::string& { return field; };
    };
    number("InUse", r.InUse);
    text("MappingName", r.MappingName);
    number("PreferredAddress", r.PreferredAddress);
    number("Size", r.Size);
    text("MutexName", r.MutexName);
    number("InitialiseFlag", r.InitialiseFlag);
    text("DisplayName", r.DisplayName);
    text("DefName", r.DefName);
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
    } else {
        throw InputError{"unknown key '" + std::string(key) + "'"};
    }
}

struct Definitions {
    service::SharedMemDefinitionHeader header;
    service::SharedMemDefinitionRecords records;
};

class DefinitionsParser {
  public:
    explicit DefinitionsParser(Definitions& out) : out_(out) {}

    void Line(std::string_view raw) {
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') {
            return;
        }
        if (line == "[header]") {
            StartHeader();
        } else if (line == "[record]") {
            StartRecord();
        } else if (line.front() == '[') {
            throw InputError{"unknown section " + std::string(line)};
        } else {
            KeyLine(line);
        }
    }

  private:
    void StartHeader() {
        if (seenHeader_) {
            throw InputError{"a second [header]"};
        }
        seenHeader_ = true;
        keys_ = HeaderKeys(out_.header);
    }

    void StartRecord() {
        if (recordCount_ == service::kDefinitionRecordCount) {
            throw InputError{"more than 256 records"};
        }
        service::SharedMemDefinitionRecord& record = out_.records[recordCount_++];
        record.InUse = 1;
        keys_ = RecordKeys(record);
    }

    void KeyLine(std::string_view line) {
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            throw InputError{"expected Key = Value"};
        }
        if (!keys_) {
            throw InputError{"a key before [header] or [record]"};
        }
        SetKey(*keys_, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }

    Definitions& out_;
    std::optional<SectionKeys> keys_;
    bool seenHeader_ = false;
    std::size_t recordCount_ = 0;
};

bool WriteFile(const std::string& path, const std::vector<std::byte>& bytes) {
    platform::files::ExclusiveFile file;
    return file.Open(path, platform::files::OpenMode::Truncate) ==
               platform::files::OpenResult::Opened &&
           file.WriteAt(0, bytes.data(), bytes.size());
}

int WriteDefinitions(const std::string& inputPath, const std::string& outputPath) {
    platform::TextFileReader reader;
    if (!reader.Open(inputPath)) {
        std::fprintf(stderr, "shmdef_writer: cannot read %s\n", inputPath.c_str());
        return 1;
    }
    Definitions definitions;
    DefinitionsParser parser(definitions);
    std::string line;
    for (int number = 1; reader.ReadLine(line); ++number) {
        try {
            parser.Line(line);
        } catch (const InputError& error) {
            std::fprintf(stderr, "%s:%d: %s\n", inputPath.c_str(), number, error.message.c_str());
            return 1;
        }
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

// One subcommand: its name and what it does with the input and output paths (CP932).
struct Command {
    const char* name;
    int (*run)(const std::string& input, const std::string& output);
};

// Image management records will join as a second command here.
constexpr Command kCommands[] = {
    {"definitions", WriteDefinitions},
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
