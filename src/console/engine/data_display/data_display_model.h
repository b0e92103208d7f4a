#pragma once
// The data display without its widgets: 400 bytes of one shared memory (the
// source) as a 26 x 17 text matrix, paging through the memory, the selected
// byte and writing it, and the transfer of a block into another memory (the
// target). The window moves the texts below into its controls and back, calls
// one operation per handler and shows what it returns.
//
// Offsets are computed in 64 bits, a page starts wherever its command or
// opener puts it inside the memory (not only at multiples of 16, and its rows
// may run past the end of the memory), the page and the selected byte are one
// DisplayPage, and no byte at or beyond a memory's size is read or written. A
// memory whose view is null is never shown. A target may shrink a memory: its
// bytes beyond the object's present end show as those beyond its size, and so
// do bytes read while a target cut it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/engine/data_display/display_page.h"
#include "console/engine/data_display/typed_field.h"
#include "console/engine/images/checked.h"

class CSharedMem_Table;

namespace console {

inline constexpr std::uint32_t kPageStep = 256;
inline constexpr int kGridRows = kDataRows + 1;        // row 0: column headers
inline constexpr int kGridColumns = kDataColumns + 1;  // column 0: row addresses

// ---- Paging -------------------------------------------------------------------

// The page start for an offset typed into the address field. "指定アドレス表示" shows the page
// at the offset itself, and nothing (none) for an offset at or beyond the size. "<<" shows the
// page 256 bytes before it, or at 0; ">>" the page 256 bytes after it, or the last page when
// that page would run past the end (fewer than 656 bytes from the offset to the end, or the
// offset at or past the end). Both land inside the memory also for an offset typed at or beyond
// its end: there, "<<" whose page would start past the end shows the last page too. Offsets are
// read as unsigned numbers with base 0, in 64 bits, and compared without adding, so nothing
// wraps around ("-384" reads as an offset far past any end).
std::optional<std::uint32_t> PageAt(const std::string& typedOffset, std::uint32_t size);
std::uint32_t PageBefore(const std::string& typedOffset, std::uint32_t size);
std::uint32_t PageAfter(const std::string& typedOffset, std::uint32_t size);
bool CanPageBack(std::uint32_t pageStart);
bool CanPageForward(std::uint32_t pageStart, std::uint32_t size);

// A value typed to be written into a byte: digits required (base 0, so
// hexadecimal needs "0x"), only blanks after them, 32 bits at most; the low 8
// bits are written. The refusal message names the text.
Checked<std::uint8_t> ReadByteValue(const std::string& text);

// ---- The grid -------------------------------------------------------------------

using GridTexts = std::array<std::array<std::string, kGridColumns>, kGridRows>;

// A confirmed transfer copies Length bytes from the source at SourceOffset to
// the target at TargetOffset.
struct TransferPlan {
    std::uint32_t SourceOffset = 0;
    std::uint32_t TargetOffset = 0;
    std::uint32_t Length = 0;
    std::string Question;  // the Yes/No question before the copy
};

// The read-only fields, formatted from the numbers.
struct DataDisplayTexts {
    std::string SourceAddress;
    std::string SourceSizeHex;
    std::string SourceSizeDecimal;
    std::string TargetAddress;
    std::string TargetSizeHex;
    std::string TargetSizeDecimal;
    // Empty while no byte is selected.
    std::string SelectedOffset;      // "0x%08X  ( %u )"
    std::string SelectedRowAddress;  // address of the selected byte's row in this process
    std::string SelectedColumn;      // "0x%02X"
};

class DataDisplayModel {
  public:
    explicit DataDisplayModel(const CSharedMem_Table& table);

    // At creation (hidden): the source the application gives (possibly none), the header row,
    // and the target on the source.
    void Initialise(const std::string& sourceName, std::uint8_t* base, std::uint32_t size);
    // An opener shows memory `sourceName` (its list label), at `pageStart` with its first byte
    // selected; a start at or past the end of the memory shows its last page; typed text no
    // longer counts. False, and nothing changes, when the view is null. The window then shows
    // itself and runs OpenedRefresh.
    bool Open(const std::string& sourceName, std::uint8_t* base, std::uint32_t size,
              std::uint32_t pageStart);

    // The 300 ms tick: the address field shows the page start and the value field the selected
    // byte's value, each unless it holds typed text or the focus (TypedField); the grid is
    // refilled. The selection stays as the last command or pick left it.
    void Tick();
    // A full refresh: the target follows the target list's entry `targetChoice`, then as Tick.
    void FullRefresh(const std::string& targetChoice);
    // The opener's full refresh: as FullRefresh, but both fields show the page opened, whatever
    // was typed and wherever the focus is (showing the window puts it into the address field).
    void OpenedRefresh(const std::string& targetChoice);

    // Paging commands (PageAt, PageBefore, PageAfter) on the offset the address field shows at
    // the press. The page moves, its first byte is selected, and the value field shows that
    // byte's value at once; the address field keeps the offset used until the next refresh.
    void GoToAddress();
    void PageBack();
    void PageForward();

    // "指定データ設定": writes the value the value field shows at the press (typed, or the
    // selected byte's own) into the selected byte, and nothing else. Returns the refusal message,
    // or empty: no byte is written when none is selected, when the selected byte lies past the
    // end of the object as it is now (a target shrank it), or when the value is not a number.
    std::string SetSelectedByte();

    // A double click on grid cell (row, column), after the grid's current cell moved there.
    // True when it picked a byte: the byte is selected at once, typed text no longer counts, and
    // the value field (unless the focus is in it) shows the byte's value, so a press right after
    // the pick writes into it. Cells outside the data, and empty ones past the end of the memory,
    // pick nothing.
    // A single click or a key in the grid moves only the grid's current cell, not the selection:
    // it comes to the model not at all, and typed text stays.
    bool PickCell(int gridRow, int gridColumn);

    // The source list chose `label`: the page start stays and its first byte is selected; past
    // the end of that memory its last page shows instead. Typed text no longer counts. False, and
    // nothing changes, when that memory is not defined or not open.
    bool SelectSourceMemory(const std::string& label);
    // The target list chose `label`. A memory that is not open counts as one of size 0, to
    // which nothing is transferred.
    void SelectTargetMemory(const std::string& label);

    // "転写": a full refresh with `targetChoice`, then the plan or the refusal message.
    Checked<TransferPlan> PlanTransfer(const std::string& targetChoice);
    // Copies a confirmed plan (overlapping ranges copy as through a buffer). Returns the refusal
    // message, or empty: a target may have shrunk a memory since the plan, or cut it during the
    // copy.
    std::string Transfer(const TransferPlan& plan);

    // "閉じる", the close box and Esc: the placement flags are cleared (every opening starts on
    // the first byte of its page).
    void Close();

    DataDisplayTexts Texts() const;
    // "転写機能　拡張(&E)>>" or "<<転写機能　縮小(&E)".
    const char* ExpandButtonText() const;
    // The data cell to highlight, the selected byte's: data row 0-24, data column 0-15; -1 when
    // no byte is selected.
    int HighlightRow() const { return page_.SelectedRow(); }
    int HighlightColumn() const { return page_.SelectedColumn(); }

    const DisplayPage& Page() const { return page_; }
    std::uint32_t SourceSize() const { return page_.MemorySize(); }

    // The window's members, moved into and out of its controls.
    const CSharedMem_Table& MemoryTable;
    std::string SourceName;  // list label of the source memory
    std::uint8_t* SourceBase = nullptr;
    std::string SourceDefName;
    std::string TargetName;
    std::uint8_t* TargetBase = nullptr;
    std::uint32_t TargetSize = 0;
    std::string TargetDefName;
    std::string TargetOffsetText = "0";
    TypedField
        Address;  // "相対ｱﾄﾞﾚｽ" beside "指定アドレス表示": the offset the paging commands read
    TypedField Value;       // "値": the value "指定データ設定" writes
    std::string ValueText;  // the selected byte as "%02X"; empty when none can be read
    bool KeepPlacement = false;
    bool Placed = false;
    bool Expanded = false;

    GridTexts Cells;

  private:
    // The first step of a full refresh: the target follows `targetChoice`, the source's def name
    // its memory.
    void FollowMemories(const std::string& targetChoice);
    // Reads the selected byte into ValueText.
    void ReadSelection();
    // Reads the selected byte and offers the page start and its value to the fields, which show
    // them unless they hold typed text or the focus.
    void RefreshFields();
    // The page start and the selected byte's value, as the fields show them.
    std::string PageStartText() const;
    std::string SelectedValueText() const;
    // The user moved the selection or the page another way than by the command that reads a
    // field: typed text no longer counts, and the fields show the page and the selected byte
    // unless the focus is in one.
    void DropTypedTexts();
    void RefreshGrid();
    // The grid's cells from the bytes of the page, shown up to memory offset `readable`.
    using PageBytes = std::array<std::uint8_t, kDisplayPageSize>;
    void FillGrid(const PageBytes& page, std::uint64_t readable);
    void ShowPage(std::uint32_t pageStart);
    // Where the selected byte cannot be written now: the refusal message, or empty.
    std::string WriteRefusal(std::uint64_t usable) const;

    DisplayPage page_;
};

}  // namespace console
