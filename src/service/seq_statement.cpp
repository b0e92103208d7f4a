/*
 * Turns a SeqStatement into its fixed-column listing line. FormatStatementLine sends an item
 * statement to ItemLine, whose prefix puts the item number first. Every other kind gets LinePrefix
 * followed by Body, which picks a column layout from the statement type: ValueBody for the value
 * statements and CopyBody for the two copy statements. GetStatementName supplies the keyword
 * column for all of them.
 */
#include "service/seq_statement.h"

#include "platform/numbers.h"

namespace service {
namespace {

// Indexed by statement type: slot 0 is the fallback "error", and slots 1 to 24 follow the
// StatementType order.
constexpr const char* kStatementKeywordTable[] = {
    "error",       "item",        "c",        "set",     "def",     "key",     "sleep",
    "wait",        "waitand",     "for",      "endfor",  "bendian", "lendian", "separator",
    "repeat_auto", "repeat_item", "skip_key", "label",   "goto",    "if",      "space",
    "check",       "image_set",   "memcopy",  "fexcopy",
};
// Must equal the table's last index. GetStatementName maps anything above it, including 99 and
// 100, to slot 0.
constexpr std::int32_t kLastKeywordType = 24;

using platform::Format;

// The 1-based line number of a statement index, wide enough for the largest index.
long long LineNumber(int index) { return static_cast<long long>(index) + 1; }

// The columns before the keyword: the line number, and with the item column
// also the position within the item.
std::string LinePrefix(bool inItem, int index, int itemPosition) {
    if (inItem) return Format("       [%04lld] [%04d] ", LineNumber(index), itemPosition);
    return Format("          [%04lld]        ", LineNumber(index));
}

std::string ItemLine(bool inItem, int index, int itemNumber, const SeqStatement& s) {
    // With the item column an item line shows its item number before its line number.
    std::string prefix = inItem
                             ? Format("   [%04d] [%04lld]        ", itemNumber, LineNumber(index))
                             : LinePrefix(false, index, 0);
    // The three item numbers print in the order B, A, C, that is, first, second and third.
    return prefix + Format("%-8s  【%06d-%06d-%06d】  %-56s", GetStatementName(s.Type), s.B, s.A,
                           s.C, s.Text.c_str());
}

// set, wait, waitand (with `last` = Text) and if, check (with `last` = Name).
std::string ValueBody(const char* keyword, const SeqStatement& s, const std::string& last) {
    std::string type = GetTypeName(s.A);
    // A text type shows TextValue in quotes where a numeric type shows C.
    if (IsTextType(s.A)) {
        // The unsigned cast gives the hex column the raw 32 bits, so a B of -1 shows as
        // 0xFFFFFFFF.
        return Format("%-8s   %8d(0x%08X)  %-4s  \"%s\"  %-56s", keyword, s.B,
                      static_cast<unsigned>(s.B), type.c_str(), s.TextValue.c_str(), last.c_str());
    }
    return Format("%-8s   %8d(0x%08X)  %-4s  %12d(0x%08X)  %-56s", keyword, s.B,
                  static_cast<unsigned>(s.B), type.c_str(), s.C, static_cast<unsigned>(s.C),
                  last.c_str());
}

std::string CopyBody(const char* keyword, const SeqStatement& s) {
    // An A of 0 or less means no byte limit, so the Size column appears only for a positive count.
    if (s.A > 0) {
        return Format("%-8s   %8d(0x%08X)  %-16s  To=(%d)  Size=(%d)", keyword, s.B,
                      static_cast<unsigned>(s.B), s.Name.c_str(), s.C, s.A);
    }
    return Format("%-8s   %8d(0x%08X)  %-16s  To=(%d)", keyword, s.B, static_cast<unsigned>(s.B),
                  s.Name.c_str(), s.C);
}

// Everything after the line prefix, for every kind but item.
std::string Body(const SeqStatement& s) {
    const char* keyword = GetStatementName(s.Type);
    switch (s.Type) {
        case kStatementComment:
        case kStatementKey:
            return Format("%-8s  %-56s", keyword, s.Text.c_str());
        case kStatementSet:
        case kStatementWait:
        case kStatementWaitAnd:
            return ValueBody(keyword, s, s.Text);
        case kStatementIf:
        case kStatementCheck:
            return ValueBody(keyword, s, s.Name);
        case kStatementDef:
        case kStatementLabel:
        case kStatementGoto:
        case kStatementImageSet:
            return Format("%-8s  %-24s  %-56s", keyword, s.Name.c_str(), s.Text.c_str());
        case kStatementSleep:
            return Format("%-8s   %8d                                          %-56s", keyword, s.C,
                          s.Text.c_str());
        case kStatementBigEndian:
        case kStatementLittleEndian:
        case kStatementSeparator:
        case kStatementSpace:
            return Format("%-8s", keyword);
        case kStatementMemCopy:
        case kStatementFexCopy:
            return CopyBody(keyword, s);
        // for, endfor, repeat_auto, repeat_item, skip_key and kinds 99 and 100 land here. The last
        // two print "error" followed by their whole source line.
        default:
            return Format("%-8s   %-56s", keyword, s.Text.c_str());
    }
}

}  // namespace

const char* GetStatementName(std::int32_t type) {
    if (type < 1 || type > kLastKeywordType) return kStatementKeywordTable[0];
    return kStatementKeywordTable[type];
}

std::string FormatStatementLine(bool inItem, int index, int itemPosition, int itemNumber,
                                const SeqStatement& statement) {
    // Item lines carry their own prefix, so they bypass both LinePrefix and Body.
    if (statement.Type == kStatementItem) return ItemLine(inItem, index, itemNumber, statement);
    return LinePrefix(inItem, index, itemPosition) + Body(statement);
}

}  // namespace service
