#pragma once
// Template 142: the image save dialog. The img folder's data files above; the
// name to save, the memory to save from and the range beneath.

#include "ui/dialog_template.h"

namespace console {

namespace file_save_id {
inline constexpr int kOk = 1;  // default button
inline constexpr int kCancel = 2;
inline constexpr int kList = 1618;
inline constexpr int kFileName = 1619;

inline constexpr int kMemoryList = 1536;
inline constexpr int kDefNameLabel = 1655;
inline constexpr int kDefName = 1546;
inline constexpr int kAddressLabel = 1579;
inline constexpr int kAddress = 1560;
inline constexpr int kSizeLabel = 1580;
inline constexpr int kSizeHex = 1561;
inline constexpr int kSizeDecimal = 1562;

inline constexpr int kRelativeLabel = 1582;
inline constexpr int kRelativeAddress = 1626;
inline constexpr int kRangeSizeLabel = 1584;
inline constexpr int kRangeSize = 1629;

inline constexpr int kBinaryDump = 1679;
inline constexpr int kSiteFolder = 1528;
}  // namespace file_save_id

inline constexpr int kFileSaveDlgWidth = 427;
inline constexpr int kFileSaveDlgHeight = 346;

ui::DialogTemplate FileSaveDlgTemplate();

}  // namespace console
