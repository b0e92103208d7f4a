#pragma once
// The 48-cell monitor of the main window, without widgets: the rows of the
// loaded page, where the two halves stand, the display settings, the modified
// rows and what every cell shows.
//
// The main window owns one Monitor and stays a thin face: each handler passes
// what the user did (a page load, a timer tick, a scroll, an edit, a click) to
// the matching member here, then asks TakeChanges() what to put back into its
// controls. While it puts texts into the value edits it holds a
// ProgramUpdate() guard, so the change notifications those texts raise are
// not taken for typing. A text cell whose text changed is traced into the
// dump list (through the dump engine) and the site log. Everything that touches the memory first
// asks the memory object for its present size, so a memory that a target shrank shows the address
// error instead of ending the console.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "console/engine/current_memory.h"
#include "console/engine/monitor/cell_view.h"
#include "console/engine/monitor/memory_value.h"
#include "console/engine/monitor/monitor_row.h"
#include "console/engine/monitor/monitor_scroll.h"

namespace console::monitor {

// What changed since the window last looked.
struct MonitorChanges {
    enum : std::uint8_t {
        kCellLayout = 1,  // label, name, colours, tooltip, value edit state
        kCellValue = 2,   // value text
    };
    std::array<std::uint8_t, kCellCount> Cells{};
    bool UpperBar = false;
    bool LowerBar = false;
    // "入力値更新" was enabled or disabled.
    bool UpdateButton = false;

    bool Any() const;
};

class Monitor {
  public:
    // Milliseconds between two refresh ticks of the window's timer.
    static constexpr int kRefreshPeriod = 300;

    Monitor(CurrentMemory& memory, CodeTableSource codeTables = {});
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // The code tables and their folders, known once the INI model is loaded.
    void SetCodeTables(CodeTableSource codeTables) { codeTables_ = std::move(codeTables); }

    // ---- Display settings and state the window's controls show ----
    int DisplayRadix = 10;      // 10 or 16
    int ConversionDisplay = 0;  // 1: code-table and conversion cells show their texts
    int RefreshStopped = 0;     // 1: ticks change nothing
    int ForceRefresh = 0;       // the next tick rewrites every cell
    int UpperTopRow = 0;
    int LowerTopRow = 0;
    int LastFocusedRow = -1;  // row of the value cell that last lost the focus
    int TicksSinceFocus = 0;  // refresh ticks since then
    // 1 while the program itself puts texts into the cells.
    int Refreshing = 0;
    std::array<int, kCellCount> LinkedCell{};
    MonitorRowTable Rows;

    const CellView& Cell(int cell) const { return cells_[static_cast<std::size_t>(cell)]; }
    const ScrollBarView& UpperBar() const { return upperBar_; }
    const ScrollBarView& LowerBar() const { return lowerBar_; }
    // "入力値更新": enabled by the first typed value, disabled by every write of them all.
    bool UpdateValuesEnabled() const { return updateValuesEnabled_; }
    // Hands over what changed since the last call and forgets it.
    MonitorChanges TakeChanges();

    // Held while the window copies texts into the value edits.
    class ProgramUpdateGuard {
      public:
        explicit ProgramUpdateGuard(Monitor& monitor)
            : monitor_(monitor), saved_(monitor.Refreshing) {
            monitor_.Refreshing = 1;
        }
        ~ProgramUpdateGuard() { monitor_.Refreshing = saved_; }
        ProgramUpdateGuard(const ProgramUpdateGuard&) = delete;
        ProgramUpdateGuard& operator=(const ProgramUpdateGuard&) = delete;

      private:
        Monitor& monitor_;
        int saved_;
    };
    [[nodiscard]] ProgramUpdateGuard ProgramUpdate() { return ProgramUpdateGuard(*this); }

    // ---- Pages ----
    // Loads the page file at `path` (empty: a page without file) into the table, reads every
    // row's value, puts the halves at the top (the lower one 24 rows down when `sameScroll`),
    // lays the cells out and sets both bars. An unreadable file leaves the table empty. True
    // when the refresh timer is to run: every page with a path.
    bool LoadDefinitionPage(const std::string& path, bool sameScroll);
    // No page: every cell empty and unlinked (the table stays).
    void ClearCells();
    // Empties the table (unwritten values are dropped).
    void ClearTable();
    // The monitor as a site reload leaves it: empty table, both halves at row 0, every cell
    // empty, "入力値更新" disabled.
    void ResetForReload();

    // ---- Refresh ----
    // One tick of the refresh timer.
    void OnTimer();
    // Lays out both halves and rewrites every value; nothing with an empty table.
    void RefreshMonitor();
    // Rewrites the value cells whose value changed (all with `force`), and every code-table
    // and conversion cell.
    void RefreshValues(bool force);
    void OnBnClickedConversionDisplay() { ConversionDisplay = ConversionDisplay == 0 ? 1 : 0; }
    void OnBnClickedRefreshStop() { RefreshStopped = RefreshStopped == 0 ? 1 : 0; }

    // ---- Scrolling ----
    // A scroll bar's action: writes the typed values, moves, lays out, sets the bar (both when
    // linked). False when ignored (empty table).
    bool OnVScroll(Half bar, ScrollCode code, int position, bool linked);
    // The link check box changed to `linked`.
    void OnBnClickedSameScroll(bool linked);

    // ---- Editing and writing ----
    // The text of value cell `cell` changed.
    void OnChangeValueEdit(int cell, std::string_view text);
    // Value cell `cell` got the focus; `byUser`: by the user's click or Tab, not because the
    // window became active again. Toggles a bit cell.
    void OnSetFocusValueEdit(int cell, std::string_view text, bool byUser);
    // Value cell `cell` lost the focus: leaving a bit or text cell writes every typed value at
    // once, that cell's own only when the user changed it.
    void OnKillFocusValueEdit(int cell, std::string_view text);
    // Writes every typed value into the memory and lays the cells out again.
    void OnBnClickedUpdateValues();
    // Writes the page's initial values (not those of code-table and conversion rows) and drops
    // every typed value. False when the table is empty and nothing was written.
    bool OnBnClickedSetInitialValues();
    void SetDisplayRadix(int radix);
    // 0 little endian, 1 big endian.
    void SetEndianType(int endianType);

    // ---- For other windows ----
    // Writes every row but blank ones as a dump-list line (label, name, value in decimal and in
    // hexadecimal, comment) through the dump engine, into the dump output the caller opened.
    void DumpRowsToList();
    // Where the data display opens: the row of the value cell that lost the focus less than 3
    // ticks ago, else the first row of the upper half (0 when there is none).
    std::uint32_t DataDisplayStartOffset() const;
    // Offset of the first row of the upper half (0 when there is none).
    std::uint32_t UpperRowOffset() const;

    // The row the cell shows.
    int RowOfCell(int cell) const { return monitor::RowOfCell({UpperTopRow, LowerTopRow}, cell); }

  private:
    CellView& MutableCell(int cell) { return cells_[static_cast<std::size_t>(cell)]; }
    void SetCellValue(int cell, std::string_view text);
    void SetCellLayout(int cell, const CellView& layout);
    void SetNameColours(int cell, std::uint32_t text, std::uint32_t back);
    void SetUpdateValuesEnabled(bool enabled);
    void SetBars(bool upper, bool lower);

    void ReadRowValues();
    // Reads the row's value into scratch_ and `value`; tells the site log of an address error
    // that is news.
    ReadResult ReadRow(MonitorRow& row, std::uint32_t& value);
    void LayoutCells(int topRow, int first, int end);
    void RefreshHalfValues(bool force, int topRow, int first, int end);
    void RefreshTextRow(bool force, int cell, MonitorRow& row);
    void RefreshNumberRow(bool force, int cell, MonitorRow& row);
    void WriteModifiedRows();
    // Takes the cell text as the row's typed value; for a text row only when it differs.
    void TakeTypedText(MonitorRow& row, std::string_view text);
    void MirrorToPartner(int cell, std::string_view text);
    void MarkModified(int cell);
    void TakeLeftCell(int cell, MonitorRow& row, std::string_view text);
    bool AnyRowModified() const;

    CurrentMemory& memory_;
    CodeTableSource codeTables_;
    std::array<CellView, kCellCount> cells_;
    ScrollBarView upperBar_;
    ScrollBarView lowerBar_;
    bool updateValuesEnabled_ = false;
    MonitorChanges changes_;
    // Scratch texts of the refresh, kept so a tick does not allocate.
    std::string scratch_;
};

}  // namespace console::monitor
