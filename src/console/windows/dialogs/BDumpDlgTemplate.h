#pragma once
// Template 151: the file dump settings. The mode and the radix on the left, the
// mode's diagram in the middle (painted by the dialog into the rectangle
// below, where no control stands), the six numbers on the right.

#include "ui/dialog_template.h"

namespace console {

namespace file_dump_id {
inline constexpr int kOk = 1;  // "ダンプ実行", default button
inline constexpr int kCancel = 2;
inline constexpr int kFileName = 1661;
inline constexpr int kFileSize = 1664;

// Dump mode, one radio group: file range, records, part of each record.
inline constexpr int kModeFile = 1666;
inline constexpr int kModeRecord = 1667;
inline constexpr int kModeInRecord = 1672;

inline constexpr int kStartPosition = 1669;
inline constexpr int kDumpSize = 1674;
inline constexpr int kStartRecord = 1687;
inline constexpr int kRecordSize = 1671;
inline constexpr int kRecordDumpStart = 1685;
inline constexpr int kRecordDumpSize = 1690;

// Radix of the numbers, one radio group.
inline constexpr int kDecimal = 1692;
inline constexpr int kHexadecimal = 1694;
}  // namespace file_dump_id

// Where the diagram of the current mode is painted (dialog units, right and
// bottom exclusive).
inline constexpr int kFileDumpDiagramLeft = 110;
inline constexpr int kFileDumpDiagramTop = 20;
inline constexpr int kFileDumpDiagramRight = 440;
inline constexpr int kFileDumpDiagramBottom = 246;

inline constexpr int kBDumpDlgWidth = 640;
inline constexpr int kBDumpDlgHeight = 254;

ui::DialogTemplate BDumpDlgTemplate();

}  // namespace console
