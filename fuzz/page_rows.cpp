// A page of any rows shown in the monitor over a small memory that ends at a guard page, while
// the user ticks, scrolls, switches the radix and the byte order, types values and writes them:
// nothing is read or written past the memory, a write changes only the bytes of the page's rows,
// and every cell keeps within its field: names and comments within their limits, a number or
// text within the characters its edit takes, and the value the memory holds (read the way
// sequence statements read it) or the address error exactly when the row reaches past the end.
// (The lower cell of a row that both halves show is left out of the last check: the refresh reads
// a row once per tick, so that cell takes a new value only when every cell is rewritten.)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/engine/dump/dump_engine.h"
#include "console/engine/monitor/monitor.h"
#include "console/engine/sequence/typed_access.h"
#include "fuzz_support.h"
#include "guarded_memory.h"

namespace {

namespace monitor = console::monitor;
using service::TypeCode;

constexpr std::size_t kMaxMemory = 8192;

bool IsNumberType(TypeCode code) {
    return code == service::kByteType || code == service::kWordType || code == service::kLongType ||
           monitor::IsBitType(code);
}

// What a cell showing a row not typed into must show.
void CheckShownValue(const monitor::Monitor& shown, const console::CurrentMemory& memory,
                     const monitor::MonitorRow& row, const monitor::CellView& cell) {
    const std::uint32_t width = std::max<std::uint32_t>(monitor::ValueWidth(row.Type), 1);
    const bool fits = memory.Holds(row.Offset, width);
    if (monitor::ValueWidth(row.Type) == 0) return;  // no value form
    fuzz::Require((cell.Value == monitor::kAddressErrorText) == !fits,
                  "the address error shows exactly for a row past the memory's end");
    if (!fits) return;
    if (monitor::IsConvertedType(row.Type)) {
        if (shown.ConversionDisplay == 0) {
            fuzz::Require(cell.Value == monitor::kConversionHiddenText,
                          "a hidden conversion shows its dashes");
        }
        return;
    }
    const std::span<const std::uint8_t> bytes(memory.CurrentMemoryBase, memory.UsableSize());
    console::sequence::TypedValue value;
    fuzz::Require(
        console::sequence::ReadTypedValue(bytes, row.Offset, row.Type, memory.BigEndianFlag == 1,
                                          value) == console::sequence::AccessResult::Done,
        "a row inside the memory reads");
    if (row.IsText()) {
        fuzz::Require(cell.Value == value.Text, "a text cell shows the memory's text");
        return;
    }
    std::uint32_t number = monitor::ReadTypedNumber(cell.Value, shown.DisplayRadix);
    std::uint32_t expected = value.Number;
    if (shown.DisplayRadix == 16 && width < 4) {
        const std::uint32_t mask = width == 1 ? 0xFFu : 0xFFFFu;
        number &= mask;
        expected &= mask;
    }
    fuzz::Require(number == expected, "a number cell shows the memory's value");
}

void CheckCells(const monitor::Monitor& shown, const console::CurrentMemory& memory) {
    for (int cell = 0; cell < monitor::kCellCount; ++cell) {
        const monitor::CellView& view = shown.Cell(cell);
        fuzz::Require(view.Name.size() <= monitor::kNameLimit, "a name keeps within its limit");
        fuzz::Require(view.Comment.size() <= std::max(monitor::kCommentLimit, monitor::kNameLimit),
                      "a comment keeps within its limit");
        const monitor::MonitorRow* row = shown.Rows.Row(shown.RowOfCell(cell));
        if (row == nullptr || row->IsBlank() || !view.ValueEnabled) continue;
        const bool field = IsNumberType(row->Type) || row->IsText();
        if (field && view.Value != monitor::kAddressErrorText) {
            fuzz::Require(view.Value.size() <= static_cast<std::size_t>(view.ValueLimit),
                          "a value keeps within its field");
        }
        // A row shown in both halves is read once per tick, for the cell of the upper half: its
        // partner in the lower half takes a new value only on a forced refresh.
        const bool partner =
            cell >= monitor::kCellsPerHalf && shown.LinkedCell[static_cast<std::size_t>(cell)] >= 0;
        if (row->Modified == 0 && !partner) CheckShownValue(shown, memory, *row, view);
    }
}

// The bytes the page's rows may write: those of every row of a type the monitor writes.
std::vector<bool> RowBytes(const monitor::MonitorRowTable& rows, std::size_t memorySize) {
    std::vector<bool> covered(memorySize, false);
    for (const monitor::MonitorRow& row : rows.Rows) {
        if (row.IsBlank() || !(IsNumberType(row.Type) || row.IsText())) continue;
        const std::uint64_t end = std::uint64_t{row.Offset} + monitor::ValueWidth(row.Type);
        for (std::uint64_t i = row.Offset; i < end && i < memorySize; ++i) covered[i] = true;
    }
    return covered;
}

// A text the user types into a cell: at most what the edit takes.
std::string Typed(fuzz::InputReader& input, const monitor::CellView& cell) {
    std::string text = input.Text(24);
    if (cell.ValueLimit > 0 && text.size() > static_cast<std::size_t>(cell.ValueLimit)) {
        text.resize(static_cast<std::size_t>(cell.ValueLimit));
    }
    return text;
}

void Act(fuzz::InputReader& input, monitor::Monitor& shown) {
    const std::uint8_t action = input.Byte();
    const std::uint8_t parameter = input.Byte();
    const int cell = parameter % monitor::kCellCount;
    switch (action % 10) {
        case 0:
            shown.OnTimer();
            break;
        case 1: {
            const int code = parameter % 10;
            shown.OnVScroll(
                parameter & 0x80 ? monitor::Half::Lower : monitor::Half::Upper,
                code == 9 ? monitor::ScrollCode::NoMove : static_cast<monitor::ScrollCode>(code),
                input.Byte(), (parameter & 0x40) != 0);
            break;
        }
        case 2:
            shown.SetDisplayRadix(shown.DisplayRadix == 16 ? 10 : 16);
            break;
        case 3:
            shown.SetEndianType(parameter & 1);
            break;
        case 4:
            shown.OnBnClickedSetInitialValues();
            break;
        case 5: {
            const std::string text = Typed(input, shown.Cell(cell));
            shown.OnSetFocusValueEdit(cell, shown.Cell(cell).Value, true);
            shown.OnChangeValueEdit(cell, text);
            if (parameter & 0x80) shown.OnKillFocusValueEdit(cell, text);
            break;
        }
        case 6:
            shown.OnBnClickedUpdateValues();
            break;
        case 7:
            shown.OnBnClickedConversionDisplay();
            shown.ForceRefresh = 1;
            shown.OnTimer();
            break;
        case 8:
            shown.OnBnClickedSameScroll((parameter & 1) != 0);
            break;
        default:
            console::SetDumpListCsvPath(fuzz::TempFolder());
            if (console::OpenDumpListFile()) shown.DumpRowsToList();
            console::ResetDumpEngine();
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::GuardedMemory guarded(kMaxMemory);
    fuzz::InstallSilentUserInterface();
    fuzz::InputReader input(data, size);
    const std::size_t memorySize =
        (std::size_t{input.Byte()} << 8 | input.Byte()) % (kMaxMemory + 1);
    console::CurrentMemory memory;
    memory.BigEndianFlag = input.Flag() ? 1 : 0;
    const int radix = input.Flag() ? 16 : 10;
    const bool sameScroll = input.Flag();
    const std::span<std::uint8_t> bytes = guarded.Make(memorySize, input.Text(255));
    memory.Select(bytes.data(), static_cast<std::uint32_t>(memorySize));
    const std::string actions = input.Text(96);
    const std::string path = fuzz::WriteTempFile("rows.csv", input.Rest());

    monitor::Monitor shown(memory);
    shown.DisplayRadix = radix;
    shown.LoadDefinitionPage(path, sameScroll);
    fuzz::Require(shown.Rows.Count() <= monitor::kMaxRows, "the table stays within its rows");
    CheckCells(shown, memory);

    const std::vector<std::uint8_t> before(bytes.begin(), bytes.end());
    const std::vector<bool> rowBytes = RowBytes(shown.Rows, memorySize);
    fuzz::InputReader steps(reinterpret_cast<const std::uint8_t*>(actions.data()), actions.size());
    while (steps.Left() > 0) {
        Act(steps, shown);
        shown.OnTimer();
        CheckCells(shown, memory);
    }
    for (std::size_t i = 0; i < memorySize; ++i) {
        if (!rowBytes[i]) fuzz::Require(bytes[i] == before[i], "writes stay within the rows");
    }
    return 0;
}
