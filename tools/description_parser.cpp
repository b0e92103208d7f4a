#include "description_parser.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/cp932.h"
#include "platform/numbers.h"

namespace shmdef {
namespace {

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::optional<std::uint32_t> ParseNumber(std::string_view text) {
    std::optional<std::uint64_t> value = ParseUnsigned(text, UINT32_MAX);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

// The characters that JIS-based converters write as CP932 codes which iconv's CP932 reads as
// other characters: each with the character the console shows for that code (UTF-8 bytes, as
// this source is compiled for CP932 literals).
struct Folding {
    std::string_view from;
    std::string_view to;
};
constexpr Folding kFoldings[] = {
    {"\xE3\x80\x9C", "\xEF\xBD\x9E"},  // wave dash U+301C -> 0x8160 (U+FF5E)
    {"\xE2\x80\x96", "\xE2\x88\xA5"},  // double vertical line U+2016 -> 0x8161 (U+2225)
    {"\xE2\x88\x92", "\xEF\xBC\x8D"},  // minus sign U+2212 -> 0x817C (U+FF0D)
    {"\xC2\xA2", "\xEF\xBF\xA0"},      // cent sign U+00A2 -> 0x8191 (U+FFE0)
    {"\xC2\xA3", "\xEF\xBF\xA1"},      // pound sign U+00A3 -> 0x8192 (U+FFE1)
    {"\xC2\xAC", "\xEF\xBF\xA2"},      // not sign U+00AC -> 0x81CA (U+FFE2)
    {"\xE2\x80\x94", "\xE2\x80\x95"},  // em dash U+2014 -> 0x815C (U+2015)
};

}  // namespace

// Each folded sequence starts with a UTF-8 lead byte, which no other character holds inside it:
// a match is always a whole character (or follows a byte that is no UTF-8 on its own).
std::string FoldToCp932Forms(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size() + utf8.size() / 2);
    for (std::size_t at = 0; at < utf8.size();) {
        const Folding* match = nullptr;
        for (const Folding& folding : kFoldings) {
            if (utf8.substr(at, folding.from.size()) == folding.from) match = &folding;
        }
        if (match == nullptr) {
            folded.push_back(utf8[at++]);
            continue;
        }
        folded += match->to;
        at += match->from.size();
    }
    return folded;
}

std::string TextToCp932(std::string_view utf8) {
    const std::string folded = FoldToCp932Forms(utf8);
    platform::cp932::StrictConversion converted = platform::cp932::FromUtf8Strict(folded);
    using Failure = platform::cp932::StrictConversion::Failure;
    // No folded character fails: the character or byte named is the one the description holds.
    if (converted.failure == Failure::NotUtf8) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X",
                      static_cast<unsigned char>(folded[converted.at]));
        throw InputError{std::string("byte ") + byte + " is no UTF-8"};
    }
    if (converted.failure == Failure::NotInCp932) {
        throw InputError{"'" + folded.substr(converted.at, converted.length) +
                         "' cannot be written in CP932"};
    }
    return std::move(converted.text);
}

namespace {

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
    // A field ends at its first NUL, and so does a path at the system: the name stored or opened
    // would not be the name written.
    if (value.find('\0') != std::string_view::npos) {
        throw InputError{std::string(key) + " holds a NUL byte"};
    }
    if (text.fieldSize == 0) {
        return std::string(value);
    }
    std::string stored = TextToCp932(value);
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

// What a "definitions" description fills, and where it stands.
struct Definitions {
    DefinitionDescription& file;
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
        return HeaderKeys(out.file.header);
    };
    auto record = [&out] {
        if (out.recordCount == service::kDefinitionRecordCount) {
            throw InputError{"more than 256 records"};
        }
        service::SharedMemDefinitionRecord& next = out.file.records[out.recordCount++];
        next.InUse = 1;
        return RecordKeys(next);
    };
    // A record the console opens must name a memory it can attach.
    auto finishRecord = [&out](int headingLine, const KeyLines& keyLines) {
        const service::SharedMemDefinitionRecord& last = out.file.records[out.recordCount - 1];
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

}  // namespace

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

void DescriptionParser::Line(std::string_view raw, int number) {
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

void DescriptionParser::End() {
    if (current_ != nullptr && current_->finish) current_->finish(headingLine_, keyLines_);
    current_ = nullptr;
}

void DescriptionParser::StartSection(std::string_view line) {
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

void DescriptionParser::KeyLine(std::string_view line) {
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

std::string DescriptionParser::Headings() const {
    std::string list;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (i > 0) {
            list += i + 1 == sections_.size() ? " or " : ", ";
        }
        list += sections_[i].heading;
    }
    return list;
}

void ReadDescriptionText(std::string_view text, DescriptionParser& parser) {
    int number = 1;
    try {
        for (std::size_t start = 0; start < text.size(); ++number) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            parser.Line(text.substr(start, end - start), number);
            start = end + 1;
        }
        parser.End();
    } catch (InputError& error) {
        if (error.line == 0) error.line = number;
        throw;
    }
}

DefinitionDescription ParseDefinitionDescription(std::string_view text) {
    DefinitionDescription description;
    Definitions definitions{description};
    DescriptionParser parser(DefinitionSections(definitions));
    ReadDescriptionText(text, parser);
    return description;
}

}  // namespace shmdef
