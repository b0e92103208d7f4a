#pragma once
// What the lists of the system-management window hold, as data: columns with
// titles, widths in pixels and alignment, rows of CP932 texts sorted by their
// first column (as the sorted list controls place them), and the row selected.

#include <cstdint>
#include <string>
#include <vector>

namespace console::site {

struct ListColumn {
    std::string Title;
    int Width = 0;  // pixels
    bool RightAligned = false;

    bool operator==(const ListColumn&) const = default;
};

struct ListRow {
    std::vector<std::string> Texts;  // one per column
    int Tag = -1;                    // what the row stands for: a memory slot or record, or -1
};

struct ListContent {
    std::vector<ListColumn> Columns;
    std::vector<ListRow> Rows;
    int Selected = -1;      // the row selected and focused by the last fill, -1 none
    unsigned Revision = 0;  // grows whenever columns, rows or the selection change

    // The text of a cell; empty for a row or column that does not exist (-1 included).
    std::string Text(int row, int column) const;
    // The tag of a row; -1 for a row that does not exist.
    int TagOf(int row) const;

    void SetColumns(std::vector<ListColumn> columns);
    // Replaces the rows, sorted stably by the bytes of their first column, and selects the first
    // row whose first column equals `select` (none when `select` is empty or matches nothing).
    void SetRows(std::vector<ListRow> rows, const std::string& select = {});
    void Select(int row);
    void Clear();
};

// Column sets of the views.
std::vector<ListColumn> SiteColumns();
std::vector<ListColumn> FileColumns(int nameWidth);
std::vector<ListColumn> MemoryColumns();
std::vector<ListColumn> PageColumns();

// One row per file of `folder` matching `pattern`: name, size (the low 32 bits as a signed
// number) and modification time (service::FileListRows). Files whose status cannot be read
// are left out.
std::vector<ListRow> FileRows(const std::string& folder, const std::string& pattern);

// The row of used definition record `record` (0-based) whose memory is mapped at `view`
// (null when not open): number, display name, def name, address, size, initialise flag and
// mapping name.
ListRow MemoryRow(int record, const void* view);

}  // namespace console::site
