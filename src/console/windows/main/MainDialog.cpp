// The main window's construction, its coloured controls and the switches that
// every part of the window uses. Start-up is in MainDialogStartup.cpp, the
// commands in MainDialogCommands.cpp.

#include "console/windows/main/MainDialog.h"

#include "console/windows/main/MainDialogTemplate.h"
#include "service/shared_memory_table.h"

namespace {

namespace id = console::main_id;
namespace colour = console::colour;

// The read position of an image is shown in at most this many characters.
constexpr int kReadPositionLimit = 18;

// Every control that acts on the site or a memory, in the order they are
// switched; the 50 page buttons come between the two lists.
constexpr int kOperationControlsBeforePages[] = {
    id::kMemoryGroup,
    id::kMemoryList,
    id::kAddressLabel,
    id::kAddress,
    id::kSizeHex,
    id::kSizeLabel,
    id::kDefNameLabel,
    id::kDefName,
    id::kMappingNameLabel,
    id::kMappingName,
    id::kAllocationGroup,
    id::kAllocationFile,
    id::kAllocationFileLabel,
    id::kAllocationComment,
    id::kAllocationCommentLabel,
    id::kUpdateGroup,
    id::kUpdateValues,
    id::kInitialValues,
    id::kSequence,
    id::kImageGroup,
    id::kImageLoad,
    id::kImageSave,
    id::kBinaryDisplay,
    id::kPageList,
};
// The page buttons kFirstPageButton..kLastPageButton are switched by a loop between this list and
// the one above, so a control added here is switched after them.
constexpr int kOperationControlsAfterPages[] = {
    id::kPageFile,     id::kPageGroup, id::kPageCsv,      id::kPageXls,
    id::kRadixGroup,   id::kRadixHex,  id::kRadixDecimal, id::kEndianGroup,
    id::kLittleEndian, id::kBigEndian, id::kSameScroll};

}  // namespace

// ImageDataPathText starts as monitor::kNoImageLoaded, so once MembersToControls runs the image
// path field shows that text until an image is loaded.
CZORVEKDlg::CZORVEKDlg()
    : ui::Dialog(console::MainDialogTemplate()),
      ImageDataPathText(console::monitor::kNoImageLoaded) {}

CZORVEKDlg::~CZORVEKDlg() = default;

// Attaches the colour wrappers to the template's controls by id. The 48 name cells are taken from
// consecutive ids starting at kFirstNameCell, so the template must number them without gaps.
void CZORVEKDlg::BindControls() {
    SiteStatic.SubclassDlgItem(id::kSiteName, *this);
    AbnormalStatic.SubclassDlgItem(id::kAbnormal, *this);
    for (int cell = 0; cell < id::kCellCount; ++cell) {
        NameCells[static_cast<std::size_t>(cell)].SubclassDlgItem(id::kFirstNameCell + cell, *this);
    }
    PrepareMonitorCells();
    ConversionButton.SubclassDlgItem(id::kConversionDisplay, *this);
    RefreshStopButton.SubclassDlgItem(id::kRefreshStop, *this);
    LimitText(id::kReadPosition, kReadPositionLimit);
}

// Switches each listed control, then every page button id in the closed range, then the rest;
// enabling and disabling go in the same order.
void CZORVEKDlg::EnableOperationControls(bool enable) {
    for (const int control : kOperationControlsBeforePages) {
        EnableItem(control, enable);
    }
    for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
        EnableItem(button, enable);
    }
    for (const int control : kOperationControlsAfterPages) {
        EnableItem(control, enable);
    }
}

// The background is kConversionOn only when ConversionDisplay is exactly 1 and kButtonOff for any
// other value; the text stays black. Monitor is dereferenced without a check, so it must exist by
// now.
void CZORVEKDlg::ColorConversionButton() {
    ConversionButton.SetColors(colour::kBlack, Monitor->ConversionDisplay == 1
                                                   ? colour::kConversionOn
                                                   : colour::kButtonOff);
}

// The background is kRefreshStoppedOn only when RefreshStopped is exactly 1 and kButtonOff for any
// other value; Monitor must exist.
void CZORVEKDlg::ColorRefreshStopButton() {
    RefreshStopButton.SetColors(colour::kBlack, Monitor->RefreshStopped == 1
                                                    ? colour::kRefreshStoppedOn
                                                    : colour::kButtonOff);
}

// A one-way copy: edits in these controls are never read back into the members.
void CZORVEKDlg::MembersToControls() {
    SetItemText(id::kAddress, AddressText);
    SetItemText(id::kSizeHex, SizeHexText);
    SetItemText(id::kSizeDecimal, SizeDecimalText);
    SetItemText(id::kAllocationFile, AllocationFileText);
    SetItemText(id::kAllocationComment, AllocationCommentText);
    SetItemText(id::kPageFile, PageFileText);
    SetItemText(id::kDefName, DefNameText);
    SetItemText(id::kMappingName, MappingNameText);
    SetItemText(id::kImageDataPath, ImageDataPathText);
    SetItemText(id::kReadPosition, ReadPositionText);
    SetItemText(id::kReadPositionLabel, ReadPositionModeText);
}

// After the base OnDestroy, every shared memory in the table is closed; MemoryTable must be set by
// then.
void CZORVEKDlg::OnDestroy() {
    ui::Dialog::OnDestroy();
    MemoryTable->CloseAll();
}

// Returns 0 while no monitor exists, as before initialisation has made it.
std::uint32_t CZORVEKDlg::UpperTopOffset() const {
    return Monitor != nullptr ? Monitor->UpperRowOffset() : 0;
}

// deleteLater defers freeing the window until control returns to Qt's event loop, so the object is
// not deleted while its own handler is still running.
void CZORVEKDlg::PostNcDestroy() { deleteLater(); }
