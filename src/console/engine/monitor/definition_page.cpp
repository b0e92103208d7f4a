#include "console/engine/monitor/definition_page.h"

#include "platform/cp932.h"
#include "platform/numbers.h"
#include "platform/text_file.h"

namespace console::monitor {

namespace {

constexpr std::string_view kColumnEnds = ",\n";

// The text up to the first of `ends` (the whole text when there is none).
std::string_view UpTo(std::string_view text, std::string_view ends) {
    return text.substr(0, text.find_first_of(ends));
}

// The text after the first comma or line feed, when that is a comma: the next column. A line
// that ends first has no such column.
bool NextColumn(std::string_view text, std::string_view& next) {
    const std::size_t end = text.find_first_of(kColumnEnds);
    if (end == std::string_view::npos || text[end] != ',') return false;
    next = text.substr(end + 1);
    return true;
}

// The initial text of a text row: a value in double quotes runs to the next double quote (or
// the line's end), any other to the next comma or line feed; at most `length` bytes are kept.
std::string InitialText(std::string_view column, int length) {
    std::string_view value = !column.empty() && column.front() == '"'
                                 ? UpTo(column.substr(1), "\"\n")
                                 : UpTo(column, kColumnEnds);
    value = value.substr(0, value.find('\0'));
    return std::string(platform::cp932::CutToBytes(value, static_cast<std::size_t>(length)));
}

// Column 5 of a line whose column 4 begins at `column4`. The comment starts after the first
// comma or line feed of column 4, also one inside a quoted text. A missing comment, or an empty
// one at the line's end, is the name; an empty one followed by a comma stays empty.
std::string Comment(std::string_view column4, const std::string& name) {
    std::string_view column5;
    if (!NextColumn(column4, column5)) return name;
    const std::size_t end = column5.find_first_of(kColumnEnds);
    const std::string_view comment = column5.substr(0, end);
    if (comment.empty() && (end == std::string_view::npos || column5[end] == '\n')) return name;
    return std::string(platform::cp932::CutToBytes(comment, kCommentLimit));
}

MonitorRow DataRow(std::string_view column1, std::string_view rest) {
    MonitorRow row;
    row.Offset = platform::ParseUnsigned32(column1, 0).value;
    const service::PageTypeColumn type = service::ParsePageTypeColumn(rest);
    row.Type = type.code;
    const std::string_view column3 = rest.substr(type.nameStart);
    row.Name = platform::cp932::CutToBytes(UpTo(column3, kColumnEnds), kNameLimit);
    row.NameLength = static_cast<int>(row.Name.size());
    std::string_view column4;
    if (!NextColumn(column3, column4)) {
        row.Comment = row.Name;
        return row;
    }
    if (row.IsText()) {
        row.InitialText = InitialText(column4, service::TextTypeLength(row.Type));
    } else {
        row.InitialValue = platform::ParseUnsigned32(column4, 0).value;
    }
    row.Comment = Comment(column4, row.Name);
    return row;
}

}  // namespace

void AddDefinitionPageLine(std::string_view line, MonitorRowTable& table) {
    if (table.Full()) return;
    if (!line.empty() && (line.front() == 'c' || line.front() == 'C')) return;
    const std::size_t comma = line.find(',');
    // The two words count only when a comma follows them.
    if (comma != std::string_view::npos) {
        const std::string_view column1 = line.substr(0, comma);
        if (column1 == "separator") {
            table.AppendSeparator();
            return;
        }
        if (column1 == "space") {
            table.AppendSpace();
            return;
        }
    }
    const std::string_view rest =
        comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    table.Append(DataRow(line.substr(0, comma), rest));
}

bool ReadDefinitionPage(const std::string& path, MonitorRowTable& table) {
    platform::TextFileReader reader;
    if (!reader.Open(path)) return false;
    std::string line;
    while (!table.Full() && reader.ReadLine(line, kPageLineLimit)) {
        AddDefinitionPageLine(line, table);
    }
    return true;
}

}  // namespace console::monitor
