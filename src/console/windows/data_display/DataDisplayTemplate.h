#pragma once
// Template 136: the data display as data. The byte grid fills the upper left;
// the source memory, the selected byte and the commands stand beside it. The
// transfer part lies beneath the etched line 1707: the collapsed window ends at
// that line's top edge.

#include "ui/dialog_template.h"

namespace console {

// Control ids of the data display.
namespace data_display_id {
inline constexpr int kClose = 1;  // "閉じる"

// The byte grid and its shape: a header row, an address column, 25 x 16 bytes.
inline constexpr int kGrid = 1549;
inline constexpr int kGridRows = 26;
inline constexpr int kGridColumns = 17;
inline constexpr int kGridFixedRows = 1;
inline constexpr int kGridFixedColumns = 1;

// Source memory and the page shown.
inline constexpr int kSourceMemory = 1536;
inline constexpr int kSourceDefName = 1705;
inline constexpr int kSourceBase = 1513;
inline constexpr int kSourceSizeHex = 1518;
inline constexpr int kSourceSizeDecimal = 1519;
inline constexpr int kAddress = 1515;      // "相対ｱﾄﾞﾚｽ" of the page
inline constexpr int kShowAddress = 1608;  // default button
inline constexpr int kPageBack = 1597;
inline constexpr int kPageForward = 1595;

// The selected byte.
inline constexpr int kSelectedOffset = 1603;
inline constexpr int kSelectedRow = 1605;
inline constexpr int kSelectedColumn = 1607;
inline constexpr int kValue = 1599;
inline constexpr int kSetValue = 1604;

inline constexpr int kDumpList = 1689;
inline constexpr int kBinaryDump = 1642;
inline constexpr int kSiteFolder = 1528;
inline constexpr int kExpand = 1688;
inline constexpr int kSeparator = 1707;

// Transfer target.
inline constexpr int kTargetMemory = 1537;
inline constexpr int kTargetDefName = 1706;
inline constexpr int kTargetBase = 1514;
inline constexpr int kTargetSizeHex = 1520;
inline constexpr int kTargetSizeDecimal = 1521;
inline constexpr int kTargetOffset = 1708;
inline constexpr int kTransfer = 1640;
}  // namespace data_display_id

// Size of the expanded window in dialog units.
inline constexpr int kDataDisplayWidth = 628;
inline constexpr int kDataDisplayHeight = 342;

ui::DialogTemplate DataDisplayTemplate();

}  // namespace console
