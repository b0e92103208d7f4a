#pragma once
// Template 143: the image load dialog. The img folder's data files above; the
// management-file group beneath shows one of two layouts on its left: the
// record's memory and range while the selected data file has a management file,
// or a notice and the memory to read into while it has none. Those two share
// one place. The position group on the right belongs to the first layout.

#include "ui/dialog_template.h"

namespace console {

namespace file_load_id {
inline constexpr int kOk = 1;  // default button
inline constexpr int kCancel = 2;
inline constexpr int kList = 1617;
inline constexpr int kBinaryDump = 1643;
inline constexpr int kSiteFolder = 1528;

// Management file present: the record's memory and range.
inline constexpr int kImageMemoryGroup = 1691;
inline constexpr int kImageMemoryLabel = 1545;  // "【%03d】%s"
inline constexpr int kImageDefNameLabel = 1656;
inline constexpr int kImageDefName = 1547;
inline constexpr int kImageAddressLabel = 1579;
inline constexpr int kImageAddress = 1560;
inline constexpr int kImageSizeLabel = 1580;
inline constexpr int kImageSizeHex = 1561;
inline constexpr int kImageSizeDecimal = 1562;
inline constexpr int kRangeGroup = 1693;
inline constexpr int kRelativeLabel = 1696;
inline constexpr int kRelativeAddress = 1563;
inline constexpr int kRangeSizeLabel = 1695;
inline constexpr int kRangeSizeHex = 1564;
inline constexpr int kRangeSizeDecimal = 1565;

// Management file absent: the memory chosen here.
inline constexpr int kNoManagementNotice = 1697;
inline constexpr int kChosenMemoryGroup = 1698;
inline constexpr int kMemoryList = 1536;
inline constexpr int kChosenDefNameLabel = 1655;
inline constexpr int kChosenDefName = 1546;
inline constexpr int kChosenAddressLabel = 1582;
inline constexpr int kChosenAddress = 1566;
inline constexpr int kChosenSizeLabel = 1581;
inline constexpr int kChosenSizeHex = 1567;
inline constexpr int kChosenSizeDecimal = 1568;

// Read position within the data file.
inline constexpr int kPositionGroup = 1699;
inline constexpr int kModeLabel = 1657;
inline constexpr int kMode = 1548;
inline constexpr int kHeaderSizeLabel = 1584;
inline constexpr int kHeaderSize = 1569;
inline constexpr int kRecordSizeLabel = 1583;
inline constexpr int kRecordSize = 1570;
inline constexpr int kPositionLabel = 1585;
inline constexpr int kPosition = 1702;
}  // namespace file_load_id

inline constexpr int kFileLoadDlgWidth = 427;
inline constexpr int kFileLoadDlgHeight = 394;

ui::DialogTemplate FileLoadDlgTemplate();

}  // namespace console
