#pragma once
// The text descriptions the site-file writer (shmdef_writer) reads: UTF-8 lines
// of "[section]" headings and "Key = Value" pairs, each value checked as the
// binary field it fills will hold it. Every refusal names the line at fault.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/shared_memory_definitions.h"

namespace shmdef {

// A refusal of a description and the line it names (counted from 1).
struct InputError {
    std::string message;
    int line = 0;  // while a line is read, 0 names that line
};

// An unsigned decimal or 0x hexadecimal number up to `limit`: digits only, no sign or blanks.
std::optional<std::uint64_t> ParseUnsigned(std::string_view text, std::uint64_t limit);

// The keys of one section: each stores its value into the section's object.
using NumberField = std::function<std::uint32_t&()>;

// A text key: where its value goes and what the value may hold.
struct TextField {
    std::function<std::string&()> field;
    // Bytes of the stored field, its zero terminator included; 0 for a path that is only used
    // to find a file (its bytes then reach the system exactly as given, never converted).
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

// The line of each key given in a section.
using KeyLines = std::map<std::string, int, std::less<>>;

// A kind of section: the line that starts it, the keys of the object it fills (`start` throws
// InputError when the section may not start again), and what checks the object once the section
// ends (given the heading's line and the keys' lines; throws InputError naming the line at fault).
struct Section {
    std::string_view heading;
    std::function<SectionKeys()> start;
    std::function<void(int headingLine, const KeyLines& keyLines)> finish = {};
};

// Reads a description line by line into the objects of its sections.
class DescriptionParser {
  public:
    explicit DescriptionParser(std::vector<Section> sections) : sections_(std::move(sections)) {}

    // Reads line `number`; throws InputError.
    void Line(std::string_view raw, int number);
    // Ends the section being read (at a new section or the end of the description).
    void End();

  private:
    void StartSection(std::string_view line);
    void KeyLine(std::string_view line);
    // "[a]", "[a] or [b]", "[a], [b] or [c]".
    std::string Headings() const;

    std::vector<Section> sections_;
    std::optional<SectionKeys> keys_;
    const Section* current_ = nullptr;
    int number_ = 0;
    int headingLine_ = 0;
    KeyLines keyLines_;
};

// The CP932 bytes of a description's text (UTF-8): the characters Japanese input methods give
// for CP932's wave dash, double vertical line, minus, cent, pound, not and dash (U+301C, U+2016,
// U+2212, U+00A2, U+00A3, U+00AC, U+2014) are written as those codes (0x8160, 0x8161, 0x817C,
// 0x8191, 0x8192, 0x81CA, 0x815C), as JIS-based CP932 converters write them. Throws InputError
// naming the first character CP932 has no code for, or the first byte that is no UTF-8.
std::string TextToCp932(std::string_view utf8);
// The UTF-8 text with those characters replaced by the ones the console shows for their codes
// (U+FF5E, U+2225, U+FF0D, U+FFE0, U+FFE1, U+FFE2, U+2015).
std::string FoldToCp932Forms(std::string_view utf8);

// Feeds the lines of text (LF or CR LF ends) to parser, then ends it; throws InputError with the
// line it names set.
void ReadDescriptionText(std::string_view text, DescriptionParser& parser);

// What a "definitions" description gives: the contents of SharedMem_Define.dat.
struct DefinitionDescription {
    service::SharedMemDefinitionHeader header;
    service::SharedMemDefinitionRecords records;
};

// Reads a "definitions" description ([header] at most once, [record] at most 256 times, texts
// stored as CP932); throws InputError with the line it names set.
DefinitionDescription ParseDefinitionDescription(std::string_view text);

}  // namespace shmdef
