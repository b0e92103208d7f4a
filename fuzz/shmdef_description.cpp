// The definition-file writer's descriptions: any text, and descriptions made of any sections, keys
// and values (texts of pieces that CP932 has, lacks, or has twice, and bytes that are no UTF-8).
// A description the writer accepts is written and read back as it was given: every number, and
// every text once more in UTF-8 (the characters Japanese input methods give for CP932's wave
// dash, double bar, minus, cent, pound, not and dash as CP932's own); a refusal names a line of
// the description that holds what is refused (a text, an unknown key, a section too many, a
// record's Size of 0).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cp932_folding.h"
#include "description_parser.h"
#include "fuzz_support.h"
#include "platform/cp932.h"
#include "service/shared_memory_definitions.h"

namespace {

using service::SharedMemDefinitionHeader;
using service::SharedMemDefinitionRecord;

// Pieces the texts of made descriptions are built from (UTF-8 as bytes: this source is compiled
// for CP932 literals): ASCII that the name rules look at, characters of CP932's two byte rows and
// its extensions, characters that only look like them, and bytes that are no UTF-8.
const std::string_view kPieces[] = {
    "A",
    "z",
    "0",
    " ",
    "\t",
    "\r",
    "/",
    "\\",
    "Global\\",
    "Local\\",
    ".",
    "..",
    "#",
    "=",
    "[",
    "]",
    "\xE7\x9B\xA3",      // a kanji
    "\xEF\xBD\xB1",      // a half-width katakana
    "\xE9\xAB\x99",      // a kanji of the IBM extension
    "\xE2\x91\xA0",      // a circled digit (NEC row 13)
    "\xE2\x85\xB0",      // a small roman numeral (IBM extension only)
    "\xE2\x88\xB5",      // "because", in row 2 and in row 13
    "\xEF\xBF\xA2",      // the full-width not sign, in row 2 and in the IBM extension
    "\xEF\xBD\x9E",      // full-width tilde
    "\xE3\x80\x9C",      // wave dash
    "\xE2\x88\x92",      // minus sign
    "\xEF\xBC\x8D",      // full-width hyphen-minus
    "\xE2\x80\x96",      // double vertical line
    "\xE2\x88\xA5",      // parallel to
    "\xE2\x80\x94",      // em dash
    "\xE2\x80\x95",      // horizontal bar
    "\xC2\xA2",          // cent sign
    "\xC2\xAC",          // not sign
    "\xC2\xA5",          // yen sign
    "\xE2\x80\xBE",      // overline
    "\xC2\xA0",          // no-break space
    "\xEF\xBB\xBF",      // byte order mark
    "\xE2\x82\xAC",      // euro sign
    "\xF0\x9F\x98\x80",  // a character beyond the basic plane
    "\xC0\x80",          // an overlong NUL
    "\xED\xA0\x80",      // a surrogate
    "\xE7\x9B",          // a character cut short
    "\xFF",              // no UTF-8 at all
    std::string_view("\0", 1),
};

template <typename Object>
struct NumberKey {
    const char* name;
    std::uint32_t Object::*field;
};

template <typename Object>
struct TextKey {
    const char* name;
    std::string Object::*field;
};

using Header = SharedMemDefinitionHeader;
using Record = SharedMemDefinitionRecord;

const NumberKey<Header> kHeaderNumbers[] = {
    {"NameMode", &Header::NameMode},
    {"ShowSystemManagement", &Header::ShowSystemManagement},
    {"ShowSequence", &Header::ShowSequence},
    {"ShowUpdate", &Header::ShowUpdate},
    {"ShowImageData", &Header::ShowImageData},
    {"ShowRadixSelect", &Header::ShowRadixSelect},
    {"ShowEndian", &Header::ShowEndian},
    {"ShowSiteName", &Header::ShowSiteName},
    {"ShowMemorySelect", &Header::ShowMemorySelect},
    {"ShowAllocationFile", &Header::ShowAllocationFile},
    {"ShowDefinitionSelect", &Header::ShowDefinitionSelect},
    {"ShowDefinitionName", &Header::ShowDefinitionName},
    {"ShowPageButtons", &Header::ShowPageButtons},
    {"ShowCsvXlsButtons", &Header::ShowCsvXlsButtons},
    {"ShowStepExecution", &Header::ShowStepExecution},
};
const TextKey<Header> kHeaderTexts[] = {
    {"SystemTitle", &Header::SystemTitle},
    {"ManualDocumentName", &Header::ManualDocumentName},
    {"SiteHistoryWorkbookName", &Header::SiteHistoryWorkbookName},
    {"SiteSysFileName", &Header::SiteSysFileName},
    {"SiteIniFileName", &Header::SiteIniFileName},
};
const NumberKey<Record> kRecordNumbers[] = {
    {"InUse", &Record::InUse},
    {"PreferredAddress", &Record::PreferredAddress},
    {"Size", &Record::Size},
    {"InitialiseFlag", &Record::InitialiseFlag},
};
const TextKey<Record> kRecordTexts[] = {
    {"MappingName", &Record::MappingName},
    {"MutexName", &Record::MutexName},
    {"DisplayName", &Record::DisplayName},
    {"DefName", &Record::DefName},
};

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The lines of text as the writer counts them (from 1; a last LF starts no line).
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// True when line (from 1) of text exists and holds something: no blank line or comment.
bool HoldsSomething(std::string_view text, int line) {
    const std::vector<std::string_view> lines = Lines(text);
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) return false;
    const std::string_view content = Trim(lines[static_cast<std::size_t>(line) - 1]);
    return !content.empty() && content.front() != '#';
}

// The file's bytes for a description, read back.
shmdef::DefinitionDescription WrittenAndReadBack(const shmdef::DefinitionDescription& given) {
    std::string error;
    const std::vector<std::byte> bytes =
        service::EncodeSharedMemDefinitions(given.header, given.records, &error);
    fuzz::Require(bytes.size() == service::kDefinitionFileSize,
                  "an accepted description is written whole");
    shmdef::DefinitionDescription read;
    service::DecodeSharedMemDefinitions(std::span(bytes.data(), bytes.size()), read.header,
                                        read.records);
    return read;
}

// What a made description holds, and the lines a refusal may name.
class MadeDescription {
  public:
    explicit MadeDescription(fuzz::InputReader& input) : input_(input) {}

    void Make() {
        // A refused heading ends what the writer reads.
        for (int sections = 0; input_.Left() > 0 && sections < 300 && !stop_; ++sections) {
            switch (input_.Byte() % 8) {
                case 0: {
                    std::string comment = "# " + input_.Text(8);
                    std::replace(comment.begin(), comment.end(), '\n', ' ');  // one line
                    Line(comment, false);
                    break;
                }
                case 1:
                    Line(std::string(input_.Byte() % 3, ' '), false);
                    break;
                case 2:
                    HeaderSection();
                    break;
                default:
                    RecordSection();
                    break;
            }
        }
        EndRecord();
    }

    const std::string& Text() const { return text_; }
    const std::set<int>& Refusable() const { return refusable_; }
    const Header& ExpectedHeader() const { return header_; }
    const std::vector<Record>& ExpectedRecords() const { return records_; }

  private:
    struct RecordState {
        int heading = 0;
        int sizeLine = 0;  // the last Size line, 0 when none
    };

    int Line(const std::string& line, bool refusable) {
        text_ += line;
        text_ += input_.Flag() ? "\r\n" : "\n";
        ++lines_;
        if (refusable) refusable_.insert(lines_);
        return lines_;
    }

    std::string Blanks() { return std::string(input_.Byte() % 3, input_.Flag() ? '\t' : ' '); }

    std::string NumberText(std::uint32_t value) {
        const int form = input_.Byte() % 4;
        char digits[16];
        if (form == 0) {
            std::snprintf(digits, sizeof digits, "0x%X", value);
        } else if (form == 1) {
            std::snprintf(digits, sizeof digits, "0X%08x", value);
        } else if (form == 2) {
            std::snprintf(digits, sizeof digits, "00%u", value);
        } else {
            std::snprintf(digits, sizeof digits, "%u", value);
        }
        return digits;
    }

    std::string Value() {
        std::string value;
        const int pieces = input_.Byte() % 12;
        for (int i = 0; i < pieces; ++i) {
            const std::uint8_t choice = input_.Byte();
            if (choice < 2 * std::size(kPieces)) {
                value += kPieces[choice % std::size(kPieces)];
            } else {
                const char byte = static_cast<char>(input_.Byte());
                value += byte == '\n' ? ' ' : byte;  // a line ends the value
            }
        }
        // Long values reach the fields' limits.
        if (input_.Byte() % 8 == 0) value += std::string(input_.Byte(), input_.Flag() ? 'n' : ' ');
        return value;
    }

    // A "Key = Value" line with the value as given; returns the value as stored (trimmed).
    std::string KeyLine(const char* key, const std::string& value, bool refusable, int* line) {
        std::string text = Blanks();
        text += key;
        text += Blanks();
        text += '=';
        text += Blanks();
        text += value;
        text += Blanks();
        const int number = Line(text, refusable);
        if (line != nullptr) *line = number;
        return std::string(Trim(value));
    }

    template <typename Object, std::size_t N, std::size_t M>
    void Keys(Object& object, const NumberKey<Object> (&numbers)[N],
              const TextKey<Object> (&texts)[M], RecordState* record) {
        const int count = input_.Byte() % 8;
        for (int i = 0; i < count; ++i) {
            const std::uint8_t choice = input_.Byte();
            if (choice % 16 == 15) {
                Line("Colour = " + Value(), true);  // no key of any section
            } else if (choice % 2 == 0) {
                const NumberKey<Object>& key = numbers[choice / 2 % N];
                const std::uint32_t value = input_.Flag() ? input_.Uint32() : input_.Byte() % 3;
                int line = 0;
                KeyLine(key.name, NumberText(value), false, &line);
                object.*key.field = value;
                if constexpr (std::is_same_v<Object, Record>) {
                    if (key.field == &Record::Size) record->sizeLine = line;
                }
            } else {
                const TextKey<Object>& key = texts[choice / 2 % M];
                object.*key.field = KeyLine(key.name, Value(), true, nullptr);
            }
        }
    }

    // A heading ends the section before it first.
    void HeaderSection() {
        std::string heading = Blanks();
        heading += "[header]";
        heading += Blanks();
        Line(heading, seenHeader_);
        EndRecord();
        if (seenHeader_) {
            stop_ = true;
            return;
        }
        seenHeader_ = true;
        Keys(header_, kHeaderNumbers, kHeaderTexts, nullptr);
    }

    void RecordSection() {
        const bool tooMany = records_.size() == service::kDefinitionRecordCount;
        const int heading = Line("[record]", tooMany);
        EndRecord();
        if (tooMany) {
            stop_ = true;
            return;
        }
        Record record;
        record.InUse = 1;
        records_.push_back(record);
        open_ = RecordState{heading, 0};
        Keys(records_.back(), kRecordNumbers, kRecordTexts, &open_);
        inRecord_ = true;
    }

    // The last record's Size of 0 is refused at its last Size line (else its heading) while no
    // record before it ended the records in use.
    void EndRecord() {
        if (!inRecord_) return;
        inRecord_ = false;
        const Record& last = records_.back();
        if (usedEnded_) return;
        if (last.InUse == 0) {
            usedEnded_ = true;
        } else if (last.Size == 0) {
            refusable_.insert(open_.sizeLine != 0 ? open_.sizeLine : open_.heading);
        }
    }

    fuzz::InputReader& input_;
    std::string text_;
    int lines_ = 0;
    std::set<int> refusable_;
    Header header_;
    std::vector<Record> records_;
    RecordState open_;
    bool inRecord_ = false;
    bool seenHeader_ = false;
    bool usedEnded_ = false;
    bool stop_ = false;
};

void CheckMade(fuzz::InputReader& input) {
    MadeDescription made(input);
    made.Make();
    shmdef::DefinitionDescription parsed;
    try {
        parsed = shmdef::ParseDefinitionDescription(made.Text());
    } catch (const shmdef::InputError& error) {
        fuzz::Require(made.Refusable().count(error.line) != 0,
                      "a refusal names a line that holds what may be refused");
        return;
    }
    const shmdef::DefinitionDescription read = WrittenAndReadBack(parsed);
    // Texts read back as given, the input methods' characters as CP932's own.
    const auto same = [](const std::string& stored, const std::string& given) {
        return platform::cp932::ToUtf8(stored) == fuzz::FoldedToCp932Forms(given);
    };
    const Header& header = made.ExpectedHeader();
    for (const auto& key : kHeaderNumbers)
        fuzz::Require(read.header.*key.field == header.*key.field, "a header number as given");
    for (const auto& key : kHeaderTexts)
        fuzz::Require(same(read.header.*key.field, header.*key.field), "a header text as given");
    const std::vector<Record>& records = made.ExpectedRecords();
    for (std::size_t i = 0; i < service::kDefinitionRecordCount; ++i) {
        const Record& got = read.records[i];
        if (i >= records.size()) {
            fuzz::Require(got == Record{}, "a record not given is zero");
            continue;
        }
        for (const auto& key : kRecordNumbers)
            fuzz::Require(got.*key.field == records[i].*key.field, "a record number as given");
        for (const auto& key : kRecordTexts)
            fuzz::Require(same(got.*key.field, records[i].*key.field), "a record text as given");
    }
}

void CheckAnyText(std::string_view text) {
    shmdef::DefinitionDescription parsed;
    try {
        parsed = shmdef::ParseDefinitionDescription(text);
    } catch (const shmdef::InputError& error) {
        fuzz::Require(HoldsSomething(text, error.line), "a refusal names a line that holds text");
        return;
    }
    const shmdef::DefinitionDescription read = WrittenAndReadBack(parsed);
    fuzz::Require(read.header == parsed.header && read.records == parsed.records,
                  "an accepted description is read back as given");
    // Every text went through the strict conversion: it comes back from UTF-8 unchanged.
    const auto roundTrips = [](const std::string& stored) {
        const platform::cp932::StrictConversion again =
            platform::cp932::FromUtf8Strict(platform::cp932::ToUtf8(stored));
        return again.failure == platform::cp932::StrictConversion::Failure::None &&
               again.text == stored;
    };
    for (const auto& key : kHeaderTexts)
        fuzz::Require(roundTrips(read.header.*key.field), "a header text is exact CP932");
    for (const Record& record : read.records) {
        for (const auto& key : kRecordTexts)
            fuzz::Require(roundTrips(record.*key.field), "a record text is exact CP932");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    if (input.Byte() % 4 == 0) {
        CheckAnyText(input.Rest());
    } else {
        CheckMade(input);
    }
    return 0;
}
