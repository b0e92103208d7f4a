#include "console/engine/monitor/monitor.h"

#include <cinttypes>
#include <utility>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/monitor/definition_page.h"
#include "console/engine/site_log.h"
#include "platform/cp932.h"
#include "platform/numbers.h"

namespace console::monitor {

namespace {

// Longest text a number is read from.
constexpr std::size_t kTypedNumberLimit = 1023;

// A text row keeps at most its length in bytes, never half a character.
std::string_view CutToRow(const MonitorRow& row, std::string_view text) {
    return platform::cp932::CutToBytes(text,
                                       static_cast<std::size_t>(service::TextTypeLength(row.Type)));
}

// What a value edit's text gives its row: a text row all of its own length (all 1,024 bytes of
// a C1024), a number row at most the characters a number is read from.
std::string_view TypedFor(const MonitorRow& row, std::string_view text) {
    return row.IsText() ? CutToRow(row, text) : text.substr(0, kTypedNumberLimit);
}

}  // namespace

bool MonitorChanges::Any() const {
    for (const std::uint8_t cell : Cells) {
        if (cell != 0) return true;
    }
    return UpperBar || LowerBar || UpdateButton;
}

Monitor::Monitor(CurrentMemory& memory, CodeTableSource codeTables)
    : memory_(memory), codeTables_(std::move(codeTables)) {
    LinkedCell.fill(-1);
}

MonitorChanges Monitor::TakeChanges() { return std::exchange(changes_, MonitorChanges{}); }

// ---- Cell state ---------------------------------------------------------------------------

void Monitor::SetCellValue(int cell, std::string_view text) {
    CellView& view = MutableCell(cell);
    if (view.Value == text) return;
    view.Value.assign(text);
    changes_.Cells[static_cast<std::size_t>(cell)] |= MonitorChanges::kCellValue;
}

void Monitor::SetCellLayout(int cell, const CellView& layout) {
    CellView& view = MutableCell(cell);
    if (view.SameLayout(layout)) return;
    std::string value = std::move(view.Value);
    view = layout;
    view.Value = std::move(value);
    changes_.Cells[static_cast<std::size_t>(cell)] |= MonitorChanges::kCellLayout;
}

void Monitor::SetNameColours(int cell, std::uint32_t text, std::uint32_t back) {
    CellView layout = Cell(cell);
    layout.NameTextColour = text;
    layout.NameBackColour = back;
    SetCellLayout(cell, layout);
}

void Monitor::SetUpdateValuesEnabled(bool enabled) {
    if (updateValuesEnabled_ == enabled) return;
    updateValuesEnabled_ = enabled;
    changes_.UpdateButton = true;
}

void Monitor::SetBars(bool upper, bool lower) {
    if (upper) {
        upperBar_ = ScrollBarFor(Rows.Count(), UpperTopRow);
        changes_.UpperBar = true;
    }
    if (lower) {
        lowerBar_ = ScrollBarFor(Rows.Count(), LowerTopRow);
        changes_.LowerBar = true;
    }
}

// ---- Pages --------------------------------------------------------------------------------

bool Monitor::LoadDefinitionPage(const std::string& path, bool sameScroll) {
    Rows.Clear();
    SetUpdateValuesEnabled(false);
    if (path.empty()) return false;
    ReadDefinitionPage(path, Rows);
    ReadRowValues();
    UpperTopRow = 0;
    LowerTopRow = sameScroll ? kCellsPerHalf : 0;
    LinkedCell = UpdateLinkedCells(UpperTopRow, LowerTopRow);
    RefreshMonitor();
    // Each bar at its own half's top: a linked lower half starts at row 24, and a bar at the
    // first position would tell of rows that half does not show.
    SetBars(true, true);
    ForceRefresh = 1;
    return true;
}

void Monitor::ReadRowValues() {
    memory_.CheckObjectSize();
    for (MonitorRow& row : Rows.Rows) {
        if (row.IsBlank()) continue;
        const ReadResult result = ReadRow(row, row.CurrentValue);
        row.CurrentIsAddressError = result == ReadResult::AddressError;
        if (row.IsText()) row.CurrentText = scratch_;
    }
}

// The site log hears of a row's address error once, when a read of the row turns into it, and
// again only after the row was readable in between or the page was loaded anew: a row shown past
// the end of a memory would otherwise add a line on every tick and push the test record out of
// the log. A line the log did not take (a page read at start-up, before the log is open) does
// not count: the next read logs it.
ReadResult Monitor::ReadRow(MonitorRow& row, std::uint32_t& value) {
    const ReadResult result =
        FormatMemoryValueUnlogged(DisplayRadix, ConversionDisplay, memory_, row.Offset, row.Type,
                                  codeTables_, scratch_, value);
    const bool addressError = result == ReadResult::AddressError;
    if (addressError && !row.AddressErrorLogged) LogAddressError(row.Offset);
    row.AddressErrorLogged = addressError && console::LogIsOpen();
    return result;
}

void Monitor::ClearCells() {
    LinkedCell.fill(-1);
    for (int cell = 0; cell < kCellCount; ++cell) {
        CellView empty;
        LayoutEmptyCell(empty);
        SetCellLayout(cell, empty);
        SetCellValue(cell, "");
    }
}

void Monitor::ClearTable() { Rows.Clear(); }

void Monitor::ResetForReload() {
    Rows.Clear();
    UpperTopRow = LowerTopRow = 0;
    ClearCells();
    LinkedCell = UpdateLinkedCells(UpperTopRow, LowerTopRow);
    SetUpdateValuesEnabled(false);
    Refreshing = 0;
}

// ---- Refresh ------------------------------------------------------------------------------

void Monitor::OnTimer() {
    if (RefreshStopped != 0) return;
    const console::LogBatch oneWriteForTheTick;
    memory_.CheckObjectSize();
    RefreshValues(ForceRefresh != 0);
    ++TicksSinceFocus;
    ForceRefresh = 0;
}

void Monitor::RefreshMonitor() {
    if (Rows.Count() <= 0) return;
    memory_.CheckObjectSize();
    LayoutCells(UpperTopRow, 0, kCellsPerHalf);
    LayoutCells(LowerTopRow, kCellsPerHalf, kCellCount);
    RefreshValues(true);
}

void Monitor::LayoutCells(int topRow, int first, int end) {
    CellView layout;
    for (int cell = first; cell < end; ++cell) {
        const MonitorRow* row = Rows.Row(topRow + (cell - first));
        layout = Cell(cell);
        if (row == nullptr) {
            LayoutEmptyCell(layout);
        } else {
            LayoutRowCell(*row, DisplayRadix, layout);
        }
        SetCellLayout(cell, layout);
    }
}

void Monitor::RefreshValues(bool force) {
    RefreshHalfValues(force, UpperTopRow, 0, kCellsPerHalf);
    RefreshHalfValues(force, LowerTopRow, kCellsPerHalf, kCellCount);
}

void Monitor::RefreshHalfValues(bool force, int topRow, int first, int end) {
    for (int cell = first; cell < end; ++cell) {
        MonitorRow* row = Rows.Row(topRow + (cell - first));
        if (row == nullptr || (row->Modified == 0 && row->IsBlank())) {
            SetCellValue(cell, "");
        } else if (row->Modified != 0) {
            // A typed value waits to be written: only a forced refresh shows it again (in the
            // display radix of now).
            if (!force) continue;
            FormatTypedValue(row->Type, row->CurrentValue, row->CurrentText, DisplayRadix,
                             scratch_);
            SetCellValue(cell, scratch_);
        } else if (row->IsText()) {
            RefreshTextRow(force, cell, *row);
        } else {
            RefreshNumberRow(force, cell, *row);
        }
    }
}

// A text cell is rewritten when its text changed; each new text is traced into the dump list
// and logged as a guide message.
void Monitor::RefreshTextRow(bool force, int cell, MonitorRow& row) {
    std::uint32_t ignored = 0;
    ReadRow(row, ignored);
    if (scratch_ == row.CurrentText && !force) return;
    row.CurrentText = scratch_;
    SetCellValue(cell, row.CurrentText);
    console::WriteDumpText("[ %s ][0x%08" PRIxPTR "]\n", row.CurrentText.c_str(),
                           reinterpret_cast<std::uintptr_t>(row.CurrentText.data()));
    console::WriteLog(-1, kLabelGuideMessage, "%s", row.CurrentText.c_str());
}

// A number cell is rewritten when its value changed; code-table and conversion cells on every
// tick, and an address error counts as a change whenever it is read and once after it ends.
void Monitor::RefreshNumberRow(bool force, int cell, MonitorRow& row) {
    std::uint32_t value = 0;
    const ReadResult result = ReadRow(row, value);
    const bool addressError = result == ReadResult::AddressError;
    if (value == row.CurrentValue && !force && !IsConvertedType(row.Type) && !addressError &&
        !row.CurrentIsAddressError) {
        return;
    }
    row.CurrentValue = value;
    row.CurrentIsAddressError = addressError;
    SetCellValue(cell, scratch_);
}

// ---- Scrolling ----------------------------------------------------------------------------

bool Monitor::OnVScroll(Half bar, ScrollCode code, int position, bool linked) {
    if (Rows.Count() == 0) return false;
    // Typed values are written before the rows move out of their cells.
    WriteModifiedRows();
    const TopRows tops =
        MoveTops(linked, bar, code, position, {UpperTopRow, LowerTopRow}, Rows.Count());
    UpperTopRow = tops.Upper;
    LowerTopRow = tops.Lower;
    LinkedCell = UpdateLinkedCells(UpperTopRow, LowerTopRow);
    RefreshMonitor();
    // While the thumb is dragged, and when the scroll ends, the bar stays as the user holds or
    // left it: setting it would pull the thumb back before its release is reported.
    if (code == ScrollCode::ThumbTrack || code == ScrollCode::EndScroll) return true;
    SetBars(linked || bar == Half::Upper, linked || bar == Half::Lower);
    return true;
}

void Monitor::OnBnClickedSameScroll(bool linked) {
    const TopRows tops = LinkHalves(linked, {UpperTopRow, LowerTopRow}, Rows.Count());
    UpperTopRow = tops.Upper;
    LowerTopRow = tops.Lower;
    LinkedCell = UpdateLinkedCells(UpperTopRow, LowerTopRow);
    if (Rows.Count() == 0) return;
    WriteModifiedRows();
    RefreshMonitor();
    SetBars(true, true);
}

// ---- Editing and writing ------------------------------------------------------------------

void Monitor::MarkModified(int cell) {
    SetNameColours(cell, cell_colour::kWhite, cell_colour::kModified);
    SetUpdateValuesEnabled(true);
}

void Monitor::MirrorToPartner(int cell, std::string_view text) {
    const int partner = LinkedCell[static_cast<std::size_t>(cell)];
    if (partner < 0) return;
    MarkModified(partner);
    SetCellValue(partner, text);
}

void Monitor::TakeTypedText(MonitorRow& row, std::string_view text) {
    if (row.IsText()) {
        const std::string_view kept = CutToRow(row, text);
        if (row.CurrentText == kept) {
            row.Modified = 0;
        } else {
            row.CurrentText.assign(kept);
        }
        return;
    }
    row.CurrentValue = ReadTypedNumber(text, DisplayRadix);
}

void Monitor::OnChangeValueEdit(int cell, std::string_view text) {
    if (Refreshing != 0) return;
    // The edit shows what the user typed.
    MutableCell(cell).Value.assign(text);
    MonitorRow* row = Rows.Row(RowOfCell(cell));
    if (row == nullptr || row->IsBlank()) return;
    row->Modified = 1;
    TakeTypedText(*row, TypedFor(*row, text));
    if (row->Modified == 1) MarkModified(cell);
    MirrorToPartner(cell, text);
}

void Monitor::OnSetFocusValueEdit(int cell, std::string_view text, bool byUser) {
    if (Refreshing != 0 || !byUser) return;
    MonitorRow* row = Rows.Row(RowOfCell(cell));
    if (row == nullptr || row->IsBlank() || !(IsBitType(row->Type) || row->IsText())) return;
    row->Modified = 1;
    std::string shown(TypedFor(*row, text));
    if (IsBitType(row->Type)) {
        row->CurrentValue = ReadTypedNumber(shown, DisplayRadix) == 0 ? 1 : 0;
        shown.assign(1, row->CurrentValue == 1 ? '1' : '0');
    } else {
        TakeTypedText(*row, shown);
    }
    if (row->Modified != 1) return;
    MarkModified(cell);
    SetCellValue(cell, shown);
    MirrorToPartner(cell, shown);
}

void Monitor::OnKillFocusValueEdit(int cell, std::string_view text) {
    TicksSinceFocus = 0;
    LastFocusedRow = -1;
    if (Refreshing != 0) return;
    const int rowIndex = RowOfCell(cell);
    MonitorRow* row = Rows.Row(rowIndex);
    if (row == nullptr || row->IsBlank()) return;
    LastFocusedRow = rowIndex;
    // Leaving a B, W or L cell writes nothing.
    if (!(IsBitType(row->Type) || row->IsText())) return;
    if (row->Modified == 1) TakeLeftCell(cell, *row, text);
    // Leaving a bit or text cell writes every typed value, also when the cell itself was passed
    // through unchanged; its own text is then not written back over what a target wrote since.
    if (AnyRowModified()) OnBnClickedUpdateValues();
}

// The changed bit or text cell the user left is about to be written: its text is the value.
void Monitor::TakeLeftCell(int cell, MonitorRow& row, std::string_view text) {
    std::string shown(TypedFor(row, text));
    if (IsBitType(row.Type)) {
        row.CurrentValue = ReadTypedNumber(shown, DisplayRadix);
        shown = platform::Format("%d", static_cast<int>(row.CurrentValue));
    } else {
        row.CurrentText.assign(shown);
    }
    SetNameColours(cell, cell_colour::kWhite, cell_colour::kWriting);
    SetCellValue(cell, shown);
    SetUpdateValuesEnabled(true);
}

bool Monitor::AnyRowModified() const {
    for (const MonitorRow& row : Rows.Rows) {
        if (row.Modified == 1) return true;
    }
    return false;
}

void Monitor::WriteModifiedRows() {
    memory_.CheckObjectSize();
    for (MonitorRow& row : Rows.Rows) {
        if (row.Modified != 1) continue;
        WriteMemoryValue(memory_, row.Offset, row.CurrentValue, row.CurrentText, row.Type);
        row.Modified = 0;
    }
    SetUpdateValuesEnabled(false);
}

void Monitor::OnBnClickedUpdateValues() {
    if (Rows.Count() < 1) return;
    WriteModifiedRows();
    RefreshMonitor();
}

bool Monitor::OnBnClickedSetInitialValues() {
    if (Rows.Count() < 1) return false;
    memory_.CheckObjectSize();
    for (MonitorRow& row : Rows.Rows) {
        if (row.IsText()) {
            WriteMemoryValue(memory_, row.Offset, 0, row.InitialText, row.Type);
            row.CurrentText = row.InitialText;
        } else if (row.Type < service::kFirstTextType && !row.IsBlank()) {
            WriteMemoryValue(memory_, row.Offset, row.InitialValue, {}, row.Type);
            row.CurrentValue = row.InitialValue;
        }
        row.Modified = 0;
    }
    RefreshMonitor();
    return true;
}

void Monitor::SetDisplayRadix(int radix) {
    DisplayRadix = radix == 16 ? 16 : 10;
    RefreshMonitor();
}

void Monitor::SetEndianType(int endianType) {
    memory_.BigEndianFlag = endianType == 0 ? 0 : 1;
    RefreshMonitor();
}

// ---- For other windows --------------------------------------------------------------------

void Monitor::DumpRowsToList() {
    memory_.CheckObjectSize();
    std::string decimal;
    std::string hexadecimal;
    std::uint32_t ignored = 0;
    for (const MonitorRow& row : Rows.Rows) {
        if (row.IsBlank()) continue;
        const std::string label =
            service::FormatRowLabel(row.Type, row.Offset,
                                    DisplayRadix == 16 ? service::LabelStyle::HexDumpList
                                                       : service::LabelStyle::DecimalDumpList);
        FormatMemoryValue(10, ConversionDisplay, memory_, row.Offset, row.Type, codeTables_,
                          decimal, ignored);
        FormatMemoryValue(16, ConversionDisplay, memory_, row.Offset, row.Type, codeTables_,
                          hexadecimal, ignored);
        const char* hexPrefix = row.IsText() ? "" : "0x";
        console::WriteDumpText("%s,%s,%s,%s%s,%s\n", label.c_str(), row.Name.c_str(),
                               decimal.c_str(), hexPrefix, hexadecimal.c_str(),
                               row.Comment.c_str());
    }
}

std::uint32_t Monitor::UpperRowOffset() const {
    const MonitorRow* row = Rows.Row(UpperTopRow);
    return row != nullptr ? row->Offset : 0;
}

std::uint32_t Monitor::DataDisplayStartOffset() const {
    const MonitorRow* focused = Rows.Row(LastFocusedRow);
    if (focused != nullptr && TicksSinceFocus < 3) return focused->Offset;
    return UpperRowOffset();
}

}  // namespace console::monitor
