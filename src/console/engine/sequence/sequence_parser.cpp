/*
 * Turns each line of a sequence CSV into a SeqStatement. TypeOfLine picks the kind from the line's
 * leading characters, and Operands splits the text after the keyword at commas. ParseOperands then
 * stores those fields into A, B, C, Name, Text or TextValue, depending on the kind.
 * ParseSequenceCsv numbers the statements by their position in the file and stops at end of file
 * or at kMaxStatements; ReadSequenceFile opens the path first. Names and texts are cut to the
 * statement field capacities by byte count.
 */
#include "console/engine/sequence/sequence_parser.h"

#include <string_view>

#include "platform/cp932.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "service/string_pool.h"
#include "service/type_code.h"

namespace console::sequence {
namespace {

using service::SeqStatement;

// Longest texts a statement keeps (its fields had a terminating NUL).
constexpr std::size_t kMaxNameBytes = service::kStatementNameCapacity - 1;
constexpr std::size_t kMaxTextBytes = service::kStatementTextCapacity - 1;

// One row of the keyword table; matching is case-sensitive and needs only the prefix, so
// "setx,..." is still a set.
struct Keyword {
    std::string_view prefix;  // the characters compared with the line start
    std::int32_t type;
};

// Tested in this order; the first whose prefix starts the line decides. wait
// stands for waitand too (told apart afterwards).
constexpr Keyword kKeywords[] = {
    {"set", service::kStatementSet},
    {"def", service::kStatementDef},
    {"key", service::kStatementKey},
    {"sleep", service::kStatementSleep},
    {"wait", service::kStatementWait},
    {"for", service::kStatementFor},
    {"endfor", service::kStatementEndFor},
    {"item", service::kStatementItem},
    {"bendian", service::kStatementBigEndian},
    {"lendian", service::kStatementLittleEndian},
    {"separator", service::kStatementSeparator},
    {"repeat_aut", service::kStatementRepeatAuto},
    {"repeat_ite", service::kStatementRepeatItem},
    {"skip_key", service::kStatementSkipKey},
    {"label", service::kStatementLabel},
    {"goto", service::kStatementGoto},
    {"if", service::kStatementIf},
    {"check", service::kStatementCheck},
    {"image_set", service::kStatementImageSet},
    {"space", service::kStatementSpace},
    {"memcopy", service::kStatementMemCopy},
    {"fexcopy", service::kStatementFexCopy},
};

// The fixed text of kinds that have one in place of a comment.
const char* CaptionOf(std::int32_t type) {
    switch (type) {
        case service::kStatementRepeatAuto:
            return "【テストシーケンスの繰り返し実行】";
        case service::kStatementRepeatItem:
            return "【テスト項目の繰り返し実行】";
        case service::kStatementSkipKey:
            return "【テスト項目内のkey待ちをスキップ】";
        case service::kStatementLabel:
            return "【ラベル宣言】";
        case service::kStatementGoto:
            return "【goto文】";
        case service::kStatementImageSet:
            return "【image_set文】";
        default:
            return "";
    }
}

std::int32_t TypeOfLine(std::string_view line) {
    for (const Keyword& keyword : kKeywords) {
        if (!line.starts_with(keyword.prefix)) continue;
        // A "waitand" line also starts with "wait", so it reaches the wait entry first and is told
        // apart here.
        if (keyword.type == service::kStatementWait && line.starts_with("waitand"))
            return service::kStatementWaitAnd;
        return keyword.type;
    }
    // Lines beginning "check" were already taken by the loop. Any other line starting with c or C
    // becomes a comment, so "Set,..." is a comment and "xyz" is unknown.
    if (!line.empty() && (line[0] == 'c' || line[0] == 'C')) return service::kStatementComment;
    return service::kStatementUnknown;
}

// The fields after the keyword: Operand(1) is the text between the first and
// the second comma, and so on; fields past the end of the line are empty.
class Operands {
  public:
    // The text before the first comma (the keyword) is not kept. For "set,10,b,5\r\n" the fields
    // are "10", "b" and "5\r\n". A line with no comma has no fields, so every operand reads as
    // empty, and ",," yields an empty field.
    explicit Operands(std::string_view line) {
        std::size_t start = line.find(',');
        while (start != std::string_view::npos) {
            const std::size_t next = line.find(',', start + 1);
            fields_.push_back(line.substr(start + 1, next == std::string_view::npos
                                                         ? std::string_view::npos
                                                         : next - start - 1));
            start = next;
        }
    }
    // Numbering is 1-based; 0 or a number past the last field gives an empty view.
    std::string_view operator()(std::size_t number) const {
        return number >= 1 && number <= fields_.size() ? fields_[number - 1] : std::string_view();
    }
    // Only the parsed value is taken; whether parsing succeeded is not looked at here.
    std::int32_t Signed(std::size_t number) const {
        return platform::ParseSigned32((*this)(number)).value;
    }
    std::int32_t Unsigned(std::size_t number) const {
        // Values above 0x7FFFFFFF keep their bit pattern and read back as negative int32.
        return static_cast<std::int32_t>(platform::ParseUnsigned32((*this)(number)).value);
    }

  private:
    // Views into the constructor's line, so an Operands must not outlive that line.
    std::vector<std::string_view> fields_;
};

std::string Name(std::string_view text) {
    return std::string(platform::cp932::CutToBytes(text, kMaxNameBytes));
}
std::string Text(std::string_view text) {
    return std::string(platform::cp932::CutToBytes(text, kMaxTextBytes));
}

// set, wait, waitand, if, check: offset, type designator and value.
void ParseValueOperands(std::string_view line, const Operands& op, SeqStatement& s) {
    // wait and waitand read their offset as unsigned; set, if and check read it as signed.
    const bool unsignedOffset =
        s.Type == service::kStatementWait || s.Type == service::kStatementWaitAnd;
    s.B = unsignedOffset ? op.Unsigned(1) : op.Signed(1);
    const service::TypeCode type = service::ParseTypeDesignator(op(2));
    // An unreadable type designator turns the statement into kStatementBadType, with the whole
    // line as its text; A, C and Name stay at their defaults.
    if (type == service::kInvalidType) {
        s.Type = service::kStatementBadType;
        s.Text = Text(line);
        return;
    }
    s.A = type;
    // Text types keep operand 3 as typed text; the other types store it as an unsigned number in
    // C.
    if (service::IsTextType(type))
        s.TextValue = service::TypedText(op(3), type, true);
    else
        s.C = op.Unsigned(3);
    // if and check take operand 4 as a name, cut to the name capacity; set, wait and waitand take
    // it as display text.
    if (s.Type == service::kStatementIf || s.Type == service::kStatementCheck)
        s.Name = Name(op(4));
    else
        s.Text = Text(op(4));
}

void ParseOperands(std::string_view line, SeqStatement& s) {
    const Operands op(line);
    switch (s.Type) {
        case service::kStatementSet:
        case service::kStatementWait:
        case service::kStatementWaitAnd:
        case service::kStatementIf:
        case service::kStatementCheck:
            ParseValueOperands(line, op, s);
            break;
        case service::kStatementDef:
            s.Name = Name(op(1));
            s.Text = Text(op(2));
            break;
        case service::kStatementKey:
        case service::kStatementComment:
            s.Text = Text(op(1));
            break;
        case service::kStatementSleep:
            // The sleep time comes from operand 1; operands 2 and 3 are ignored, and the text
            // comes from operand 4.
            s.C = op.Signed(1);
            s.Text = Text(op(4));
            break;
        case service::kStatementItem:
            // item fills B, A and C from operands 1, 2 and 3 in that order.
            s.B = op.Signed(1);
            s.A = op.Signed(2);
            s.C = op.Signed(3);
            s.Text = Text(op(4));
            break;
        case service::kStatementLabel:
        case service::kStatementGoto:
        case service::kStatementImageSet:
            s.Name = Name(op(1));
            s.Text = CaptionOf(s.Type);
            break;
        case service::kStatementMemCopy:
        case service::kStatementFexCopy:
            // B is the signed operand 1, Name is operand 2, and C and A are operands 3 and 4 read
            // as unsigned.
            s.B = op.Signed(1);
            s.Name = Name(op(2));
            s.C = op.Unsigned(3);
            s.A = op.Unsigned(4);
            break;
        case service::kStatementRepeatAuto:
        case service::kStatementRepeatItem:
        case service::kStatementSkipKey:
            s.Text = CaptionOf(s.Type);
            break;
        case service::kStatementUnknown:
            // An unknown line keeps all of its text, line break included.
            s.Text = Text(line);
            break;
        default:  // for, endfor, bendian, lendian, separator, space: the keyword alone
            break;
    }
}

}  // namespace

SeqStatement ParseSequenceLine(const std::string& line, int lineIndex) {
    SeqStatement statement;
    statement.LineIndex = lineIndex;
    // Type must be set before ParseOperands, whose switch depends on it; ParseValueOperands may
    // still change it to kStatementBadType.
    statement.Type = TypeOfLine(line);
    ParseOperands(line, statement);
    return statement;
}

ParsedSequence ParseSequenceCsv(platform::TextFileReader& file) {
    ParsedSequence parsed;
    std::string line;
    while (file.ReadLine(line, kMaxLineBytes)) {
        // The check runs before each push, so only an 8193rd line sets LinesDropped. A file of
        // exactly 8192 lines ends at end of file with the flag still false.
        if (parsed.Statements.size() == static_cast<std::size_t>(kMaxStatements)) {
            parsed.LinesDropped = true;
            break;
        }
        parsed.Statements.push_back(
            ParseSequenceLine(line, static_cast<int>(parsed.Statements.size())));
    }
    // Reached on both exits, at end of file and at the limit.
    file.Close();
    return parsed;
}

std::optional<ParsedSequence> ReadSequenceFile(const std::string& path) {
    platform::TextFileReader file;
    // A file that cannot be opened gives nothing; an empty file gives a sequence with no
    // statements.
    if (!file.Open(path)) return std::nullopt;
    return ParseSequenceCsv(file);
}

}  // namespace console::sequence
