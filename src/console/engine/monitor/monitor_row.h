#pragma once
// The rows of the setting-definition page shown in the 48-cell monitor. One
// table per main window; only the page loader fills it, and afterwards only a
// row's current value and its modified mark change. Texts are CP932 and owned
// by the row: a typed or read text outlives every refresh.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "service/type_code.h"

namespace console::monitor {

// Rows a page can hold; reading a page stops once the table is full.
inline constexpr int kMaxRows = 16384;
// Longest name and comment stored, in bytes (cut on a character boundary).
inline constexpr std::size_t kNameLimit = 94;
inline constexpr std::size_t kCommentLimit = 90;

struct MonitorRow {
    // Byte offset of the value in the current memory (0 for blank rows).
    std::uint32_t Offset = 0;
    // Type code; service::kBlankType for the blank rows of "separator" and "space".
    service::TypeCode Type = service::kByteType;
    std::string Name;
    // Shown as the tooltip of the row's name cell.
    std::string Comment;
    int NameLength = 0;
    // The page's initial value: a number, or for a text row the text.
    std::uint32_t InitialValue = 0;
    std::string InitialText;
    // The value last read from the memory or typed into the cell: a number, or for a text row
    // the text (at most its length in bytes).
    std::uint32_t CurrentValue = 0;
    std::string CurrentText;
    // The last read hit the end of the memory: the next read always counts as a change.
    bool CurrentIsAddressError = false;
    // The site log took the line of the row's address error, which has lasted since: it is not
    // told again until the row was readable or the page is loaded again.
    bool AddressErrorLogged = false;
    // 1: the user changed the cell and the value is not yet written.
    int Modified = 0;

    bool IsBlank() const { return Type == service::kBlankType; }
    bool IsText() const { return service::IsTextType(Type); }
};

class MonitorRowTable {
  public:
    int Count() const { return static_cast<int>(Rows.size()); }
    bool Full() const { return Count() >= kMaxRows; }
    // Drops every row (unwritten changes included).
    void Clear() { Rows.clear(); }
    // Appends a row unless the table is full; false when it was.
    bool Append(MonitorRow row);
    // Appends blank rows until the count is a multiple of 8: 1 to 8 rows, 8 when it already is.
    void AppendSeparator();
    // Appends one blank row.
    void AppendSpace();

    // The row at `index`, or null beyond the table.
    MonitorRow* Row(int index);
    const MonitorRow* Row(int index) const;

    std::vector<MonitorRow> Rows;
};

}  // namespace console::monitor
