#pragma once
// One statement of a test sequence (one line of its CSV file), the statement
// kinds with their keywords, and the fixed-column text line that lists a
// statement in the sequence tree and in the site log.

#include <cstddef>
#include <cstdint>
#include <string>

#include "service/type_code.h"

namespace service {

enum StatementType : std::int32_t {
    kStatementItem = 1,
    kStatementComment = 2,
    kStatementSet = 3,
    kStatementDef = 4,
    kStatementKey = 5,
    kStatementSleep = 6,
    kStatementWait = 7,
    kStatementWaitAnd = 8,
    kStatementFor = 9,
    kStatementEndFor = 10,
    kStatementBigEndian = 11,
    kStatementLittleEndian = 12,
    kStatementSeparator = 13,
    kStatementRepeatAuto = 14,
    kStatementRepeatItem = 15,
    kStatementSkipKey = 16,
    kStatementLabel = 17,
    kStatementGoto = 18,
    kStatementIf = 19,
    kStatementSpace = 20,
    kStatementCheck = 21,
    kStatementImageSet = 22,
    kStatementMemCopy = 23,
    kStatementFexCopy = 24,
    // A line that matched no keyword.
    kStatementUnknown = 99,
    // A set, wait, waitand, if or check whose type designator was not recognised.
    kStatementBadType = 100,
};

// Capacities of the text fields as the sequence file format defines them
// (including the terminating NUL of the original fixed fields): a parser
// stores at most 127 bytes of a name and 383 of a text.
inline constexpr std::size_t kStatementNameCapacity = 128;
inline constexpr std::size_t kStatementTextCapacity = 384;

struct SeqStatement {
    // 0-based line of the file; equal to the statement's index.
    std::int32_t LineIndex = 0;
    std::int32_t Type = 0;  // a StatementType value
    // set, wait, waitand, if, check: the TypeCode of the value; item: second
    // item number; memcopy, fexcopy: byte count (0 or less = no limit).
    std::int32_t A = 0;
    // set, wait, waitand, if, check: byte offset in the runner's memory;
    // item: first item number; memcopy, fexcopy: source offset.
    std::int32_t B = 0;
    // set, wait, waitand, if, check: the numeric value (its 32 bits); item:
    // third item number; sleep: milliseconds; memcopy, fexcopy: destination
    // offset. Unused for a value of a text type, see TextValue.
    std::int32_t C = 0;
    // The value of set, wait, waitand, if or check when A is a text type
    // (at most A - 100 bytes); empty otherwise.
    std::string TextValue;
    // def: memory def name; label: label; goto, if: target label; image_set:
    // image file; memcopy: destination memory; fexcopy: file; check: its name.
    std::string Name;
    // Comment or caption; the whole source line for kinds 99 and 100.
    std::string Text;
    // The statement's node in the sequence tree, set when the tree is built;
    // owned by the tree.
    void* TreeItem = nullptr;
};

// The keyword of a type from 1 to 24; "error" for every other value.
const char* GetStatementName(std::int32_t type);

// The listing line of `statement`. `inItem` is true once the listing has
// passed the first item statement (lines then carry the item column); `index`
// is the 0-based statement index (printed plus one); `itemPosition` the
// statement's position within the current item (the item itself is 0);
// `itemNumber` the 1-based number of the current item.
std::string FormatStatementLine(bool inItem, int index, int itemPosition, int itemNumber,
                                const SeqStatement& statement);

}  // namespace service
