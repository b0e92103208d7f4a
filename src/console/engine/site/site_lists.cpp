/*
 * Implements the list model and the column and row builders the window's views use. ListContent
 * holds columns, rows and a selection, and every setter bumps Revision so a view can tell it must
 * redraw. SetRows sorts before it looks for the wanted selection, so Selected is an index into the
 * sorted rows. FileRows turns service file listings into three-column rows, and MemoryRow formats
 * one definition record together with its mapped address.
 */
#include "console/engine/site/site_lists.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "service/list_utilities.h"
#include "service/shared_memory_definitions.h"

namespace console::site {

std::string ListContent::Text(int row, int column) const {
    if (row < 0 || row >= static_cast<int>(Rows.size()) || column < 0) return {};
    const std::vector<std::string>& texts = Rows[static_cast<std::size_t>(row)].Texts;
    // A row with fewer texts than columns yields empty text for the missing cells.
    return column < static_cast<int>(texts.size()) ? texts[static_cast<std::size_t>(column)]
                                                   : std::string();
}

int ListContent::TagOf(int row) const {
    if (row < 0 || row >= static_cast<int>(Rows.size())) return -1;
    return Rows[static_cast<std::size_t>(row)].Tag;
}

void ListContent::SetColumns(std::vector<ListColumn> columns) {
    Columns = std::move(columns);
    ++Revision;
}

void ListContent::SetRows(std::vector<ListRow> rows, const std::string& select) {
    // The stable sort keeps rows with equal first texts in the order given. A row with no texts
    // sorts as an empty string, so it comes first.
    std::stable_sort(rows.begin(), rows.end(), [](const ListRow& a, const ListRow& b) {
        const std::string empty;
        const std::string& left = a.Texts.empty() ? empty : a.Texts.front();
        const std::string& right = b.Texts.empty() ? empty : b.Texts.front();
        return left < right;  // byte order, as the sorted list controls compare
    });
    Rows = std::move(rows);
    // The selection is reset before the search, so a `select` that matches nothing leaves -1; only
    // the first matching row is chosen.
    Selected = -1;
    if (!select.empty()) {
        for (std::size_t row = 0; row < Rows.size(); ++row) {
            if (!Rows[row].Texts.empty() && Rows[row].Texts.front() == select) {
                Selected = static_cast<int>(row);
                break;
            }
        }
    }
    ++Revision;
}

void ListContent::Select(int row) {
    // An out-of-range row clears the selection rather than keeping the old one. Revision grows
    // even when the selection did not change.
    Selected = row >= 0 && row < static_cast<int>(Rows.size()) ? row : -1;
    ++Revision;
}

void ListContent::Clear() {
    Rows.clear();
    Selected = -1;
    ++Revision;
}

std::vector<ListColumn> SiteColumns() { return {{"サイト名称", 560}}; }

std::vector<ListColumn> FileColumns(int nameWidth) {
    // The name width differs per view (320 or 330 pixels in the management code); the size column
    // is right-aligned.
    return {{"ファイル名称", nameWidth}, {"サイズ", 180, true}, {"日時", 170}};
}

std::vector<ListColumn> MemoryColumns() {
    // The address column holds a mapped address of this platform whole ("0x7FFFFFFFFFFF").
    return {{"No.", 40, true},       {"共有メモリ名称", 400}, {"def名称", 180},
            {"アドレス", 116, true}, {"サイズ", 180, true},   {"初期化", 60},
            {"マッピング名称", 360}};
}

std::vector<ListColumn> PageColumns() {
    return {{"釦No.", 50}, {"タイトル名称", 260}, {"ファイル名称", 260}};
}

std::vector<ListRow> FileRows(const std::string& folder, const std::string& pattern) {
    std::vector<ListRow> rows;
    for (service::FileListRow& file : service::FileListRows(folder, pattern, "")) {
        rows.push_back(
            {{std::move(file.Name), std::move(file.SizeText), std::move(file.TimeText)}});
    }
    return rows;
}

ListRow MemoryRow(int record, const void* view) {
    // The record index is not checked here. Callers must keep it below both the used record count
    // and the table's views, as FillSharedMemoryList and FillAllocationList do.
    const service::SharedMemDefinitionRecord& definition =
        service::DefinitionRecords[static_cast<std::size_t>(record)];
    // The number is 1-based and three digits wide: record 0 gives "001". The size appears both in
    // hex and as a signed 32-bit decimal, e.g. 0x00001000(      4096). The tag is the record
    // index; FillAllocationList replaces it with the slot.
    return {{platform::Format("%03d", record + 1), definition.DisplayName, definition.DefName,
             platform::FormatAddress(reinterpret_cast<std::uintptr_t>(view)),
             platform::Format("0x%08X(%10d)", definition.Size,
                              static_cast<std::int32_t>(definition.Size)),
             definition.InitialiseFlag != 0 ? "有り" : "無し", definition.MappingName},
            record};
}

}  // namespace console::site
