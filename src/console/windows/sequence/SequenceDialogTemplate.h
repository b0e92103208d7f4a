#pragma once
// Template 138: the sequence test window as data. The tree fills the window
// beneath a top band (the small twins of the run buttons, the run's progress and
// the runner's memory); the message line, the loaded file and the run buttons
// sit at the bottom. The window lays the tree and the bottom controls out again
// whenever it is resized; the top band keeps these positions.

#include "ui/dialog_template.h"

namespace console {

// Control ids of the sequence test window.
namespace sequence_id {
inline constexpr int kClose = 1;  // "閉じる"
inline constexpr int kTree = 1568;

// Run buttons and their small twins in the top band.
inline constexpr int kLoad = 1569;
inline constexpr int kLoadTop = 1570;
inline constexpr int kStart = 1537;  // "テスト開始" / "テスト継続"
inline constexpr int kStartTop = 1538;
inline constexpr int kSkip = 1573;
inline constexpr int kSkipTop = 1574;
inline constexpr int kSelect = 1575;
inline constexpr int kSelectTop = 1576;
inline constexpr int kStepExecution = 1624;
inline constexpr int kAutoExecution = 1625;

inline constexpr int kProgress = 1572;   // "%04d/%04d"
inline constexpr int kItemTitle = 1547;  // title of the current item
inline constexpr int kUnused = 1612;     // hidden, never used

// The runner's memory.
inline constexpr int kMemoryLabel = 1545;
inline constexpr int kDefName = 1700;
inline constexpr int kBase = 1560;
inline constexpr int kSizeHex = 1561;
inline constexpr int kSizeDecimal = 1562;
inline constexpr int kEndian = 1551;  // "Big" or "Little"

inline constexpr int kMessageLabel = 1684;
inline constexpr int kMessage = 1623;  // coloured message line
inline constexpr int kFileLabel = 1686;
inline constexpr int kFileName = 1571;
inline constexpr int kCsv = 1526;
inline constexpr int kXls = 1527;
inline constexpr int kSeqFolder = 1530;
inline constexpr int kDataDisplay = 1512;
inline constexpr int kLogGroup = 1682;
inline constexpr int kLogDelete = 1528;
inline constexpr int kLogDisplay = 1529;
}  // namespace sequence_id

// Size of the window in dialog units: the main window's, whose place it takes.
inline constexpr int kSequenceDialogWidth = 671;
inline constexpr int kSequenceDialogHeight = 445;

ui::DialogTemplate SequenceDialogTemplate();

}  // namespace console
