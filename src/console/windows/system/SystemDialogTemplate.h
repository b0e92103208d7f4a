#pragma once
// Template 145: the system-management window as data. The site, its operation
// allocation file, the system INI file and the system library sit in the upper
// band; the mode group beneath holds the kind choice, the filter, the lists and
// the four action buttons, whose captions each mode sets; the four mode buttons
// and "閉じる" stand along the bottom edge. The large list takes the place of
// the upper and lower lists: a mode shows either the one or the other two.

#include "ui/dialog_template.h"

namespace console {

// Control ids of the system-management window.
namespace system_id {
inline constexpr int kClose = 1;  // "閉じる", default button

// Mode buttons (coloured).
inline constexpr int kSiteMode = 1613;
inline constexpr int kMemoryMode = 1550;
inline constexpr int kAllocationMode = 1525;
inline constexpr int kDefinitionMode = 1614;

inline constexpr int kSiteGroup = 1592;  // frames the whole window
inline constexpr int kSiteNameLabel = 1587;
inline constexpr int kSiteName = 1621;  // white on green
inline constexpr int kSiteHistory = 1554;
inline constexpr int kExplorer = 1641;
inline constexpr int kManual = 1531;

inline constexpr int kAllocationGroup = 1583;
inline constexpr int kAllocationFileLabel = 1585;
inline constexpr int kAllocationFile = 1565;
inline constexpr int kAllocationCommentLabel = 1586;
inline constexpr int kAllocationComment = 1566;
inline constexpr int kOpenAllocationFile = 1528;

inline constexpr int kSystemIniGroup = 1581;
inline constexpr int kSystemIniName = 1567;
inline constexpr int kOpenSystemIni = 1530;

inline constexpr int kLibraryGroup = 1711;
inline constexpr int kLibraryLabel = 1709;

// The mode group and what it holds.
inline constexpr int kModeGroup = 1649;
inline constexpr int kFirstKind = 1631;  // 1631 to 1634, one radio group
inline constexpr int kKindCount = 4;
inline constexpr int kListTitle = 1652;
inline constexpr int kLowerListTitle = 1653;
inline constexpr int kLargeList = 1635;
inline constexpr int kUpperList = 1639;
inline constexpr int kLowerList = 1650;
inline constexpr int kFilterCsv = 1646;
inline constexpr int kFilterXls = 1647;
inline constexpr int kFilterAll = 1648;
inline constexpr int kAction1 = 1637;
inline constexpr int kAction2 = 1636;
inline constexpr int kAction3 = 1645;
inline constexpr int kAction4 = 1651;
inline constexpr int kImageFileLabel = 1588;
inline constexpr int kImageFile = 1568;
}  // namespace system_id

// Size of the window in dialog units.
inline constexpr int kSystemDialogWidth = 671;
inline constexpr int kSystemDialogHeight = 446;

ui::DialogTemplate SystemDialogTemplate();

}  // namespace console
