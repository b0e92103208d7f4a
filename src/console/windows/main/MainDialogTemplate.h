#pragma once
// Template 102: the console's main window as data. The 48-cell monitor fills
// the upper part; the 50 page buttons sit in two rows beneath it, and the site,
// memory, page and operation groups share the band at the bottom.

#include "ui/dialog_template.h"

namespace console {

// Control ids of the main window.
namespace main_id {
inline constexpr int kExit = 1;  // "終了"

// Monitor: three controls per cell, 48 cells; 0 to 23 upper half, 24 to 47 lower half.
inline constexpr int kCellCount = 48;
inline constexpr int kCellsPerHalf = 24;
inline constexpr int kFirstNameCell = 1001;
inline constexpr int kFirstValueCell = 1101;
inline constexpr int kFirstLabelCell = 1201;
inline constexpr int kUpperScrollBar = 1501;
inline constexpr int kLowerScrollBar = 1594;
inline constexpr int kSameScroll = 1593;

// Setting-definition page buttons "1" to "50".
inline constexpr int kPageButtonCount = 50;
inline constexpr int kFirstPageButton = 1301;
inline constexpr int kLastPageButton = kFirstPageButton + kPageButtonCount - 1;

inline constexpr int kUpdateGroup = 1587;
inline constexpr int kUpdateValues = 1504;  // default button
inline constexpr int kInitialValues = 1502;
inline constexpr int kRefreshStop = 1641;

inline constexpr int kImageGroup = 1589;
inline constexpr int kImageLoad = 1503;
inline constexpr int kImageSave = 1508;
inline constexpr int kBinaryDisplay = 1512;

inline constexpr int kRadixGroup = 1634;
inline constexpr int kRadixHex = 1506;
inline constexpr int kRadixDecimal = 1505;
inline constexpr int kConversionDisplay = 1640;

inline constexpr int kEndianGroup = 1551;
inline constexpr int kLittleEndian = 1534;
inline constexpr int kBigEndian = 1535;

inline constexpr int kMemoryGroup = 1578;
inline constexpr int kMemoryList = 1536;
inline constexpr int kImageDataLabel = 1661;
inline constexpr int kImageDataPath = 1660;
inline constexpr int kReadPositionLabel = 1667;
inline constexpr int kReadPosition = 1666;
inline constexpr int kMappingNameLabel = 1658;
inline constexpr int kMappingName = 1659;
inline constexpr int kAddressLabel = 1579;
inline constexpr int kAddress = 1560;
inline constexpr int kSizeLabel = 1580;
inline constexpr int kSizeHex = 1561;
inline constexpr int kSizeDecimal = 1562;
inline constexpr int kDefNameLabel = 1655;
inline constexpr int kDefName = 1656;

inline constexpr int kPageGroup = 1581;
inline constexpr int kPageList = 1555;
inline constexpr int kPageFile = 1567;
inline constexpr int kPageCsv = 1526;
inline constexpr int kPageXls = 1527;
inline constexpr int kSiteFolder = 1528;

inline constexpr int kSiteNameGroup = 1592;
inline constexpr int kSiteName = 1621;  // site name or failure banner
inline constexpr int kAbnormal = 1622;  // "【異常】"

inline constexpr int kAllocationGroup = 1583;
inline constexpr int kAllocationFileLabel = 1585;
inline constexpr int kAllocationFile = 1565;
inline constexpr int kAllocationCommentLabel = 1586;
inline constexpr int kAllocationComment = 1566;

inline constexpr int kSequence = 1507;
inline constexpr int kSystemManagement = 1558;
inline constexpr int kUserLibraryLabel = 1701;
inline constexpr int kLogo = 1704;
}  // namespace main_id

// Size of the main window in dialog units.
inline constexpr int kMainDialogWidth = 671;
inline constexpr int kMainDialogHeight = 445;

ui::DialogTemplate MainDialogTemplate();

}  // namespace console
