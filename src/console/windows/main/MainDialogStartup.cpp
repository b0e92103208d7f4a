// Start-up of the main window: configuration, title, conversion libraries,
// shared memories, visibility switches and the site state. Each failure leaves
// a visible mark (a red banner, disabled controls) and start-up goes on as far
// as it can.

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cstdint>
#include <vector>

#include "console/engine/conversion_binding.h"
#include "console/windows/main/MainDialog.h"
#include "console/windows/main/MainDialogLogo.h"
#include "console/windows/main/MainDialogTemplate.h"
#include "service/launchers.h"
#include "service/shared_memory_definitions.h"
#include "service/shared_memory_table.h"
#include "ui/combo_box.h"

namespace {

namespace id = console::main_id;
namespace colour = console::colour;
using service::SharedMemDefinitionHeader;

constexpr const char* kSystemIniFileName = "ZORVEK_SYS.ini";
constexpr const char* kSystemIniSection = "ZORVEK_SYS";
constexpr const char* kIniFailedBanner = "INIファイル取得失敗";
constexpr const char* kSharedMemoryFailedBanner = "共有メモリ取得失敗";
constexpr const char* kSystemManagementToolTip =
    "サイト変更、共有メモリ割付、サイト操作割付、定義ファイル編集";

// A group of controls that the definition header hides when its flag is not 1.
struct VisibilitySwitch {
    std::uint32_t SharedMemDefinitionHeader::*flag;
    std::vector<int> controls;
    bool pageButtons;  // the switch also hides the 50 page buttons
};

const VisibilitySwitch kVisibilitySwitches[] = {
    {&SharedMemDefinitionHeader::ShowSiteName,
     {id::kSiteNameGroup, id::kSiteName, id::kAbnormal},
     false},
    {&SharedMemDefinitionHeader::ShowMemorySelect,
     {id::kMemoryGroup, id::kMemoryList, id::kAddressLabel, id::kAddress, id::kSizeHex,
      id::kSizeLabel, id::kDefNameLabel, id::kDefName, id::kMappingNameLabel, id::kMappingName},
     false},
    {&SharedMemDefinitionHeader::ShowAllocationFile,
     {id::kAllocationGroup, id::kAllocationFile, id::kAllocationFileLabel, id::kAllocationComment,
      id::kAllocationCommentLabel},
     false},
    {&SharedMemDefinitionHeader::ShowUpdate,
     {id::kUpdateGroup, id::kUpdateValues, id::kInitialValues},
     false},
    {&SharedMemDefinitionHeader::ShowSequence, {id::kSequence}, false},
    {&SharedMemDefinitionHeader::ShowImageData,
     {id::kImageGroup, id::kImageLoad, id::kImageSave, id::kBinaryDisplay},
     false},
    {&SharedMemDefinitionHeader::ShowDefinitionSelect, {id::kPageGroup, id::kPageList}, false},
    {&SharedMemDefinitionHeader::ShowPageButtons, {}, true},
    {&SharedMemDefinitionHeader::ShowDefinitionName, {id::kPageFile}, false},
    {&SharedMemDefinitionHeader::ShowCsvXlsButtons, {id::kPageCsv, id::kPageXls}, false},
    {&SharedMemDefinitionHeader::ShowRadixSelect,
     {id::kRadixGroup, id::kRadixHex, id::kRadixDecimal},
     false},
    {&SharedMemDefinitionHeader::ShowEndian,
     {id::kEndianGroup, id::kLittleEndian, id::kBigEndian},
     false},
};

// The program's icon: a white "Z" on the console's dark blue.
QIcon ApplicationIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x00, 0x30, 0x80));
        painter.drawRoundedRect(QRectF(0, 0, size, size), size / 6.0, size / 6.0);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(size * 3 / 4);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("Z"));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The logo fills its picture static left of "終了", drawn for the screen's pixel density.
void ShowLogo(QLabel* logo) {
    if (logo == nullptr) return;
    logo->setScaledContents(true);
    logo->setPixmap(console::PaintLogo(logo->size(), logo->devicePixelRatioF()));
}

}  // namespace

bool CZORVEKDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    Monitor = std::make_unique<console::monitor::Monitor>(State->Memory);
    BindControls();
    InstallAboutShortcut();
    // The horizontal factor serves both directions.
    DpiScaleX = DpiScaleY = logicalDpiX() / 96.0;
    // The about command is added to the window together with the about box.

    // The icon and the logo are the window's own: a start that fails shows them too.
    setWindowIcon(ApplicationIcon());
    ShowLogo(Item<QLabel>(id::kLogo));

    State->StartupState = kStartupClean;
    LoadConfiguration();
    Monitor->SetCodeTables({&State->CodeTables, IniFile->SiteCodeFolder, IniFile->RootCodeFolder});
    SetCaption(service::DefinitionHeader.SystemTitle);
    BindConversion();
    IniFile->ManualBasePath =
        IniFile->RootSysFolder + "/" + service::DefinitionHeader.ManualDocumentName;
    TakeOverMemoryLists();
    if (!OpenSharedMemories()) {
        return false;
    }

    ApplyVisibilitySwitches();
    CheckItem(id::kSameScroll, IniFile->SameScroll == 1 && State->StartupState == kStartupClean);
    Monitor->ConversionDisplay = IniFile->ConversionDisplay;
    ColorConversionButton();
    ColorRefreshStopButton();
    if (IniFile->ExtReadPosition == 0) {
        ShowItem(id::kReadPositionLabel, false);
        ShowItem(id::kReadPosition, false);
    }
    AllocationFileText = IniFile->InitialFileName;
    AllocationCommentText = IniFile->InitialComment;
    SetItemToolTip(id::kSystemManagement, kSystemManagementToolTip);
    MembersToControls();

    ReloadSiteSettings();
    EnableCsvXlsButtons();
    MembersToControls();
    return true;
}

void CZORVEKDlg::LoadConfiguration() {
    IniFile->SystemIniFileName = kSystemIniFileName;
    IniFile->SystemIniSection = kSystemIniSection;
    const int result =
        IniFile->Load(0, IniFile->SystemIniFileName, MemoryTable, Site.SelectedPageIndex);
    if (result == CVQM_PROG_INIFile::kLoaded) {
        EnableOperationControls(true);
        return;
    }
    EnableOperationControls(false);
    ShowFailureBanner(kIniFailedBanner);
    State->StartupState = kStartupIniFailed;
}

void CZORVEKDlg::ShowFailureBanner(const std::string& text) {
    SetItemText(id::kSiteName, text);
    SiteStatic.SetColors(colour::kWhite, colour::kRed);
    SiteStatic.Invalidate();
    AbnormalStatic.SetColors(colour::kWhite, colour::kRed);
    AbnormalStatic.Invalidate();
    ShowItem(id::kAbnormal, true);
}

void CZORVEKDlg::ShowSiteBanner() {
    SetItemText(id::kSiteName, IniFile->SiteName);
    SiteStatic.SetColors(colour::kWhite, colour::kGreen);
    SiteStatic.Invalidate();
    ShowItem(id::kAbnormal, false);
}

void CZORVEKDlg::BindConversion() {
    const console::ConversionLibraryBinding binding =
        console::BindConversionLibraries(IniFile->SiteFolder);
    SetItemText(id::kUserLibraryLabel, binding.UserLibraryLabel);
    State->SysLibraryLabel = binding.SysLibraryLabel;
}

// The window keeps its own copy of the per-memory lists.
void CZORVEKDlg::TakeOverMemoryLists() {
    CurrentDefinitionIndex = IniFile->MemoryRecordIndex[0];
    CurrentMemoryListIndex = 0;
    console::monitor::TakeOverMemoryLists(*IniFile, Site);
}

bool CZORVEKDlg::OpenSharedMemories() {
    if (MemoryTable->CreateAll() == 0) {
        ShowFailureBanner(kSharedMemoryFailedBanner);
        State->StartupState = kStartupSharedMemoryFailed;
        // The memories opened before the failing one stay open and may be watched: the
        // operation controls stay as the load left them.
        return false;
    }
    // A failed INI load keeps its red banner: green means the whole start went well.
    if (State->StartupState == kStartupClean) {
        ShowSiteBanner();
    }
    return true;
}

void CZORVEKDlg::ApplyVisibilitySwitches() {
    if (State->StartupState != kStartupClean) {
        return;
    }
    const SharedMemDefinitionHeader& header = service::DefinitionHeader;
    for (const VisibilitySwitch& visibility : kVisibilitySwitches) {
        if (header.*visibility.flag == 1) {
            continue;
        }
        for (const int control : visibility.controls) {
            ShowItem(control, false);
        }
        if (visibility.pageButtons) {
            for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
                ShowItem(button, false);
            }
        }
    }
    if (header.ShowSystemManagement != 1 && IniFile->SystemManagementOperation == 0) {
        ShowItem(id::kSystemManagement, false);
    }
}

// A clean monitor on the first memory and its selected page, radix and byte order as the model
// holds them, each memory filled from its start-up image.
void CZORVEKDlg::TakeOverAllocation() {
    TakeOverMemoryLists();
    AllocationFileText = IniFile->InitialFileName;
    AllocationCommentText = IniFile->InitialComment;
    MembersToControls();
    ReloadSiteSettings();
}

bool CZORVEKDlg::ReloadSiteSettings() {
    Monitor->ResetForReload();
    ShowMonitor();
    TakeDisplaySettings();
    for (const int control : {id::kSequence, id::kUpdateValues, id::kInitialValues}) {
        EnableItem(control, false);
    }
    for (int button = id::kFirstPageButton; button <= id::kLastPageButton; ++button) {
        EnableItem(button, false);
    }
    console::monitor::LoadStartupImages(Site, *MemoryTable);
    FillMemoryList();
    ImageDataPathText = Site.ImageDataPath[0];
    MembersToControls();
    OnCbnSelchangeSharedMemory();
    // With no memory listed nothing is selected and no record is read: the page list of the
    // empty slot only keeps the page buttons disabled and the monitor empty.
    const auto selection =
        console::monitor::SelectMemory(*IniFile, *MemoryTable, Site, 0, State->Memory);
    if (selection) {
        ShowMemorySelection(*selection);
    }
    FillDefinitionPageList(0);
    MembersToControls();
    return true;
}

void CZORVEKDlg::TakeDisplaySettings() {
    const console::monitor::DisplaySettings display =
        console::monitor::DisplaySettingsFromModel(*IniFile);
    DisplayRadix = Monitor->DisplayRadix = display.DisplayRadix;
    CheckItem(id::kRadixDecimal, DisplayRadix == 10);
    CheckItem(id::kRadixHex, DisplayRadix == 16);
    EndianType = State->Memory.BigEndianFlag = display.EndianType;
    CheckItem(id::kLittleEndian, EndianType == 0);
    CheckItem(id::kBigEndian, EndianType == 1);
}

void CZORVEKDlg::FillMemoryList() {
    auto* list = Item<ui::ComboBox>(id::kMemoryList);
    list->ResetContent();
    for (std::size_t slot = 0; slot < service::kMaxMemorySlots; ++slot) {
        if (IniFile->MemoryName[slot].empty()) {
            break;
        }
        list->AddString(service::MakeNumberedLabel(IniFile->MemoryRecordIndex[slot] + 1,
                                                   IniFile->MemoryName[slot]));
    }
    list->SetCurSel(list->Count() > 0 ? 0 : -1);
}
