#pragma once
// What one of the 48 monitor cells shows: the label edit, the coloured name
// field with its tooltip, and the value edit with its state. The monitor keeps
// one per cell; the main window only copies them into its controls.

#include <cstdint>
#include <string>

#include "console/engine/monitor/monitor_row.h"

namespace console::monitor {

// Colours as the controls take them (0x00BBGGRR).
namespace cell_colour {
inline constexpr std::uint32_t kBlack = 0x000000;
inline constexpr std::uint32_t kWhite = 0xFFFFFF;
inline constexpr std::uint32_t kModified = 0x0000FF;    // red: typed, not yet written
inline constexpr std::uint32_t kWriting = 0xC00000;     // the row being written on leaving
inline constexpr std::uint32_t kNumber = 0xC00000;      // B, W, L: dark blue
inline constexpr std::uint32_t kBit = 0xFF00FF;         // D0 to D7: magenta
inline constexpr std::uint32_t kText = 0x008000;        // C1 to C1024: green
inline constexpr std::uint32_t kCodeTable = 0x277FFF;   // PB, PW, PL, PD: orange
inline constexpr std::uint32_t kConversion = 0x212121;  // TB, TW, TL, TD: near black
inline constexpr std::uint32_t kBlank = 0xDADADA;       // blank rows: light grey
}  // namespace cell_colour

inline constexpr const char* kBlankRowLabel = "--";

struct CellView {
    std::string Label;
    std::string Name;
    std::uint32_t NameTextColour = cell_colour::kBlack;
    std::uint32_t NameBackColour = cell_colour::kWhite;
    // Tooltip of the name field: the row's whole comment.
    std::string Comment;
    std::string Value;
    bool ValueEnabled = false;
    bool ValueReadOnly = false;
    // Most CP932 bytes the value edit accepts; 0: no limit.
    int ValueLimit = 0;

    // The same apart from the value text.
    bool SameLayout(const CellView& other) const;
};

// A cell beyond the table: empty texts, black on white, value edit disabled and not read-only.
void LayoutEmptyCell(CellView& cell);
// The cell of `row` in the display radix (10 or 16). The value text is the refresh's business.
void LayoutRowCell(const MonitorRow& row, int radix, CellView& cell);

}  // namespace console::monitor
