#pragma once
// Template 150: the memory dump settings: the memory, the dump mode and the
// start, dump size and record size.

#include "ui/dialog_template.h"

namespace console {

namespace memory_dump_id {
inline constexpr int kOk = 1;  // default button
inline constexpr int kCancel = 2;
inline constexpr int kMemoryName = 1660;
inline constexpr int kAddress = 1662;
inline constexpr int kSize = 1663;

// Dump mode, one radio group.
inline constexpr int kDumpSizeMode = 1665;
inline constexpr int kRecordSizeMode = 1667;

inline constexpr int kStartOffset = 1668;
inline constexpr int kDumpSize = 1673;
inline constexpr int kRecordSize = 1670;
}  // namespace memory_dump_id

inline constexpr int kBinaryDumpDlgWidth = 260;
inline constexpr int kBinaryDumpDlgHeight = 172;

ui::DialogTemplate BinaryDumpDlgTemplate();

}  // namespace console
