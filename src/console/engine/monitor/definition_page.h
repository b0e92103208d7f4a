#pragma once
// Setting-definition pages: the CSV files that say what the monitor shows. A
// line names a byte offset, a type, a name, an initial value and a comment;
// "separator" and "space" lines add blank rows, lines starting with c or C are
// captions. No line is ever rejected: what a line lacks reads as empty (offset
// and value 0, the name as comment), and nothing is read beyond its end.

#include <string>
#include <string_view>

#include "console/engine/monitor/monitor_row.h"

namespace console::monitor {

// Longest piece of a line read at once; a longer line goes on as a further line.
inline constexpr std::size_t kPageLineLimit = 511;

// Adds what one page line (with its line feed, when it has one) contributes to the table:
// nothing for a caption, blank rows for "separator" and "space", else one row. Only the page's
// columns are stored; the current value is the reader's business.
void AddDefinitionPageLine(std::string_view line, MonitorRowTable& table);

// Reads the page file at `path` (CP932) into `table`, which the caller has emptied, until the
// file ends or the table is full. False when the file cannot be opened (the table stays as
// it was).
bool ReadDefinitionPage(const std::string& path, MonitorRowTable& table);

}  // namespace console::monitor
