// The definition-file writer's [image] descriptions: any text, and descriptions made of any keys
// and values (numbers, 64-bit byte positions, fills, Data lines of good and bad hex bytes, texts
// with characters CP932 has, lacks or has under another code, DataFromFile paths that exist,
// are missing or differ from an existing one by a look-alike), for management files with and
// without a position in their names. An accepted description gives the record as given (texts
// as CP932 after the input-method folding) and a data file of the given bytes, then the fill up
// to the end of the range at the position the name and the record say; its data file lies beside
// the management file. A refusal names a line that holds what is refused, and a refusal after
// the lines were read names the key at fault.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "cp932_folding.h"
#include "description_parser.h"
#include "fuzz_support.h"
#include "image_description.h"
#include "image_position.h"
#include "platform/cp932.h"
#include "service/image_file.h"

namespace {

// UTF-8 as bytes (this source is compiled for CP932 literals).
const std::string_view kPieces[] = {
    "A",
    "z",
    "0",
    " ",
    "/",
    "\\",
    ".",
    "..",
    ".mng",
    ".bin",
    "i",
    "#",
    "=",
    "\xE7\x9B\xA3",      // a kanji
    "\xEF\xBD\xB1",      // a half-width katakana
    "\xE3\x80\x9C",      // wave dash: folded
    "\xEF\xBD\x9E",      // full-width tilde
    "\xE2\x80\x96",      // double vertical line: folded
    "\xE2\x88\x92",      // minus sign: folded
    "\xC2\xA2",          // cent sign: folded
    "\xC2\xA3",          // pound sign: folded
    "\xC2\xAC",          // not sign: folded
    "\xE2\x80\x94",      // em dash: folded
    "\xE2\x80\x95",      // horizontal bar
    "\xE2\x82\xAC",      // euro sign: no code
    "\xC3\x9F",          // sharp s: no code
    "\xF0\x9F\x98\x80",  // beyond the basic plane
    "\xE3\x80",          // a character cut short
    "\xFF",              // no UTF-8
    std::string_view("\0", 1),
};

// The CP932 a text field stores, or none when the writer must refuse it.
std::optional<std::string> Stored(const std::string& value, std::size_t fieldSize) {
    if (value.find('\0') != std::string::npos) return std::nullopt;
    const platform::cp932::StrictConversion converted =
        platform::cp932::FromUtf8Strict(fuzz::FoldedToCp932Forms(value));
    if (converted.failure != platform::cp932::StrictConversion::Failure::None) return std::nullopt;
    if (converted.text.size() >= fieldSize) return std::nullopt;
    return converted.text;
}

std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Management names, with positions that count, that do not count, and that read as no number.
const char* const kManagementNames[] = {
    "i.mng",
    "i-00000003-RP.mng",
    "i-00000000-RP.mng",
    "i-00000000-BP.mng",
    "i-   12x-BP.mng",
    "i-ABCDEFGH-BP.mng",
    "i--0000001-BP.mng",
    "i-00000007-bp.mng",
    "i-00000005-BP.mng",
};

struct NumberKey {
    const char* name;
    std::uint32_t service::ImageRecord::*field;
};
const NumberKey kNumbers[] = {
    {"MemorySize", &service::ImageRecord::MemorySize},
    {"RelativeAddress", &service::ImageRecord::RelativeAddress},
    {"RangeSize", &service::ImageRecord::RangeSize},
    {"PositionKind", &service::ImageRecord::PositionKind},
    {"HeaderSize", &service::ImageRecord::HeaderSize},
    {"RecordSize", &service::ImageRecord::RecordSize},
    {"RecordNumber", &service::ImageRecord::RecordNumber},
};
struct TextKey {
    const char* name;
    std::string service::ImageRecord::*field;
    std::size_t size;
};
const TextKey kTexts[] = {
    {"MemoryName", &service::ImageRecord::MemoryName, service::ImageRecordLayout::kMemoryNameSize},
    {"MaskPattern", &service::ImageRecord::MaskPattern,
     service::ImageRecordLayout::kMaskPatternSize},
    {"DataFileName", &service::ImageRecord::DataFileName,
     service::ImageRecordLayout::kDataFileNameSize},
};

// The files a DataFromFile may name, in the folder of the description.
const char* const kSources[] = {"src.bin", "src\xE3\x80\x9C.bin", "none.bin", "empty.bin"};
const char* const kSourceBytes[] = {"source bytes", "wave", nullptr, ""};

class MadeImage {
  public:
    explicit MadeImage(fuzz::InputReader& input) : input_(input) {}

    void Make() {
        record_.MaskPattern = service::kImageMaskPattern;
        Line("[image]", false);
        heading_ = lines_;
        const int keys = input_.Byte() % 16;
        for (int i = 0; i < keys && !refused_; ++i) Key();
    }

    std::string text;
    std::set<int> refusable;
    service::ImageRecord record_;
    std::string data;
    std::string source;  // DataFromFile as given, trimmed
    std::uint32_t fill = 0;
    std::set<std::string> lineKeys;
    std::map<std::string, int, std::less<>> keyLines;
    int heading_ = 0;
    bool refused_ = false;  // a line that must be refused was made: later lines do not count

  private:
    int Line(const std::string& line, bool refused) {
        text += line;
        text += input_.Flag() ? "\r\n" : "\n";
        ++lines_;
        if (refused) {
            refusable.insert(lines_);
            refused_ = true;
        }
        return lines_;
    }

    std::string Value() {
        std::string value;
        const int pieces = input_.Byte() % 8;
        for (int i = 0; i < pieces; ++i) value += kPieces[input_.Byte() % std::size(kPieces)];
        if (input_.Byte() % 8 == 0) value += std::string(input_.Byte(), 'n');
        return value;
    }

    void KeyLine(const std::string& key, const std::string& value, bool refused) {
        const int line = Line(key + (input_.Flag() ? " = " : "=") + value, refused);
        keyLines[key] = line;
    }

    void Key() {
        const std::uint8_t choice = input_.Byte() % 12;
        if (choice < 4) {
            const NumberKey& key = kNumbers[input_.Byte() % std::size(kNumbers)];
            const std::uint32_t value = input_.Flag() ? input_.Uint32() : input_.Byte() % 24;
            if (input_.Byte() % 16 == 0) {
                KeyLine(key.name, std::to_string(value) + "x", true);
                return;
            }
            char digits[16];
            std::snprintf(digits, sizeof digits, input_.Flag() ? "0x%X" : "%u", value);
            KeyLine(key.name, digits, false);
            record_.*key.field = value;
        } else if (choice < 6) {
            const TextKey& key = kTexts[input_.Byte() % std::size(kTexts)];
            std::string value = Value();
            const std::string trimmed(Trim(value));
            const std::optional<std::string> stored = Stored(trimmed, key.size);
            KeyLine(key.name, value, !stored);
            if (stored) record_.*key.field = *stored;
        } else if (choice == 6) {
            const std::uint64_t value = input_.Flag() ? input_.Uint64() : input_.Byte() % 24;
            KeyLine("BytePosition", std::to_string(value), false);
            record_.BytePosition = value;
        } else if (choice == 7) {
            const unsigned value = input_.Flag() ? input_.Byte() : input_.Byte() + 256u;
            KeyLine("Fill", std::to_string(value), value > 255);
            if (value <= 255) fill = value;
        } else if (choice == 8) {
            std::string value;
            bool bad = false;
            for (int n = input_.Byte() % 6; n > 0; --n) {
                const std::uint8_t byte = input_.Byte();
                char token[8];
                const int form = input_.Byte() % 8;
                if (form == 7) {
                    std::snprintf(token, sizeof token, "%03X", byte);
                    bad = true;
                } else if (form == 6) {
                    std::snprintf(token, sizeof token, "%Xg", byte % 16);
                    bad = true;
                } else {
                    std::snprintf(token, sizeof token, form % 2 ? "%02x" : "%X", byte);
                    if (!bad) data.push_back(static_cast<char>(byte));
                }
                value += token;
                value += input_.Flag() ? "\t" : "  ";
            }
            KeyLine("Data", value, bad);
        } else if (choice == 9) {
            const char* name = kSources[input_.Byte() % std::size(kSources)];
            const std::string value = input_.Byte() % 8 == 0 ? std::string(1, '\0') : name;
            KeyLine("DataFromFile", value, value.front() == '\0');
            source = value;
        } else if (choice == 10) {
            Line("Colour = " + Value(), true);
        } else {
            Line(input_.Flag() ? "# " + std::string(input_.Byte() % 4, '-') : "", false);
        }
    }

    fuzz::InputReader& input_;
    int lines_ = 0;
};

// The line of a key (else the heading's).
int LineOf(const MadeImage& made, const char* key) {
    const auto found = made.keyLines.find(key);
    return found == made.keyLines.end() ? made.heading_ : found->second;
}

void CheckMade(fuzz::InputReader& input, const std::string& folder) {
    const std::string managementName = kManagementNames[input.Byte() % std::size(kManagementNames)];
    const std::string managementPath = folder + "/" + managementName;
    MadeImage made(input);
    made.Make();
    shmdef::ImageDescription parsed;
    try {
        parsed = shmdef::ParseImageDescription(made.text);
    } catch (const shmdef::InputError& error) {
        const bool badName = !service::IsBareDataFileName(made.record_.DataFileName);
        fuzz::Require(made.refusable.count(error.line) != 0 ||
                          (badName && error.line == LineOf(made, "DataFileName") &&
                           error.message.find("DataFileName") != std::string::npos),
                      "a refusal names a line that holds what is refused");
        return;
    }
    fuzz::Require(!made.refused_, "what must be refused is refused");
    fuzz::Require(service::IsBareDataFileName(made.record_.DataFileName),
                  "a data file name with a folder is refused");
    fuzz::Require(parsed.record == made.record_, "the record as given");

    const std::string dataPath = shmdef::ImageDataPath(managementPath, parsed.record);
    const std::string expectedDataPath =
        made.record_.DataFileName.empty()
            ? managementPath.substr(0, managementPath.size() - 4) + ".bin"
            : folder + "/" + platform::cp932::ToSystemName(made.record_.DataFileName);
    fuzz::Require(dataPath == expectedDataPath, "the data file lies beside the management file");

    // What the data file must hold, or the key whose refusal is due.
    std::string given = made.data;
    const char* refusedKey = nullptr;
    if (dataPath == managementPath) {
        refusedKey = "DataFileName";
    } else if (!made.source.empty()) {
        const std::size_t index =
            std::find_if(std::begin(kSources), std::end(kSources),
                         [&](const char* name) { return made.source == name; }) -
            std::begin(kSources);
        if (!made.data.empty() || kSourceBytes[index] == nullptr) {
            refusedKey = "DataFromFile";
        } else {
            given = kSourceBytes[index];
        }
    }
    const std::uint64_t start = fuzz::ExpectedImagePosition(managementName, made.record_);
    const std::uint64_t end = start + made.record_.RangeSize;
    if (refusedKey == nullptr && (end < start || end > shmdef::kMaxDataFileSize)) {
        refusedKey = "RangeSize";
    }
    // Data files of many megabytes are right, but too slow to make for every input.
    if (refusedKey == nullptr && end > (1u << 16)) return;
    std::string data;
    try {
        data = shmdef::ImageData(parsed, folder + "/description.txt", managementPath);
    } catch (const shmdef::InputError& error) {
        fuzz::Require(refusedKey != nullptr, "an image the rules allow is written");
        fuzz::Require(error.message.find(refusedKey) != std::string::npos &&
                          error.line == LineOf(made, refusedKey),
                      "a refusal names the key at fault and its line");
        return;
    }
    fuzz::Require(refusedKey == nullptr, "an image the rules refuse is refused");
    std::string expected = given;
    if (expected.size() < end) expected.resize(end, static_cast<char>(made.fill));
    fuzz::Require(data == expected, "the data: the bytes given, then the fill to the range's end");
    const service::ImageRecordBytes bytes = service::EncodeImageRecord(parsed.record);
    fuzz::Require(service::DecodeImageRecord(std::span(bytes.data(), bytes.size())) == made.record_,
                  "the record is read back as given");
}

// Any text: a refusal names a line that holds something (or none when no [image] was read); an
// accepted description's texts are exact CP932.
void CheckAnyText(std::string_view text, const std::string& folder) {
    shmdef::ImageDescription parsed;
    try {
        parsed = shmdef::ParseImageDescription(text);
    } catch (const shmdef::InputError& error) {
        if (error.line == 0) {
            fuzz::Require(error.message == "no [image]", "only a missing [image] names no line");
            return;
        }
        std::size_t start = 0;
        for (int line = 1; line < error.line && start <= text.size(); ++line) {
            start = std::min(text.find('\n', start), text.size()) + 1;
        }
        fuzz::Require(start < text.size(), "a refusal names a line of the description");
        const std::string_view content =
            Trim(text.substr(start, std::min(text.find('\n', start), text.size()) - start));
        fuzz::Require(!content.empty() && content.front() != '#',
                      "a refusal names a line that holds text");
        return;
    }
    for (const std::string* stored :
         {&parsed.record.MemoryName, &parsed.record.MaskPattern, &parsed.record.DataFileName}) {
        const platform::cp932::StrictConversion again =
            platform::cp932::FromUtf8Strict(platform::cp932::ToUtf8(*stored));
        fuzz::Require(again.failure == platform::cp932::StrictConversion::Failure::None &&
                          again.text == *stored,
                      "a text is exact CP932");
    }
    // A path of any text may name any file of the system: only the made descriptions read files.
    const service::ImageRecord& where = parsed.record;
    if (!parsed.dataFromFile.empty() ||
        std::uint64_t{where.RangeSize} + fuzz::ExpectedImagePosition("i.mng", where) > (1u << 16)) {
        return;
    }
    try {
        const std::string data =
            shmdef::ImageData(parsed, folder + "/description.txt", folder + "/i.mng");
        fuzz::Require(data.size() >= fuzz::ExpectedImagePosition("i.mng", where) + where.RangeSize,
                      "the data reaches the range's end");
    } catch (const shmdef::InputError& error) {
        fuzz::Require(error.line > 0, "a late refusal names a line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string folder = [] {
        for (std::size_t i = 0; i < std::size(kSources); ++i) {
            if (kSourceBytes[i] != nullptr) fuzz::WriteTempFile(kSources[i], kSourceBytes[i]);
        }
        // A look-alike of the wave dash's file: a path is never converted to reach it.
        fuzz::WriteTempFile("src\xEF\xBD\x9E.bin", "look-alike");
        fuzz::WriteTempFile("none\xEF\xBD\x9E.bin", "look-alike");
        return fuzz::TempFolder();
    }();
    fuzz::InputReader input(data, size);
    if (input.Byte() % 4 == 0) {
        CheckAnyText(input.Rest(), folder);
    } else {
        CheckMade(input, folder);
    }
    return 0;
}
