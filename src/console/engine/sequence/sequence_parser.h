#pragma once
// Reading a sequence definition CSV: one statement per line, in file order.
// A line is split at commas only (no quoting, no trimming); the line break
// stays part of the last field read, so a name written last on its line keeps
// it. Keywords are matched by their leading characters.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "service/seq_statement.h"

namespace platform {
class TextFileReader;
}

namespace console::sequence {

// At most this many statements are loaded from one file.
inline constexpr int kMaxStatements = 8192;
// Lines are read through a buffer of 512 bytes: a longer line is read as several.
inline constexpr std::size_t kMaxLineBytes = 511;

// The statement of one line (its line break included) at 0-based `lineIndex`.
service::SeqStatement ParseSequenceLine(const std::string& line, int lineIndex);

struct ParsedSequence {
    std::vector<service::SeqStatement> Statements;
    // True when the file held more lines than kMaxStatements; the rest was not read.
    bool LinesDropped = false;
};

// Reads the open file to its end (or to kMaxStatements lines) and closes it.
ParsedSequence ParseSequenceCsv(platform::TextFileReader& file);

// Reads the file at `path`; nothing when it cannot be opened.
std::optional<ParsedSequence> ReadSequenceFile(const std::string& path);

}  // namespace console::sequence
