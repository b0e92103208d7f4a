#pragma once
// The console's main window: the 48-cell monitor and every command of the
// console. Its initialisation is where the program really starts: it loads the
// INI files and the definition file, titles the window, binds the conversion
// libraries, takes over the per-memory page lists, opens every shared memory,
// applies the definition header's visibility switches and reloads the site
// state. Each failure leaves a visible mark (a red banner, disabled controls)
// and start-up goes on as far as it can.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/engine/application_state.h"
#include "console/engine/monitor/monitor.h"
#include "console/engine/monitor/site_state.h"
#include "console/windows/window_set.h"
#include "service/ini_model.h"
#include "ui/color_button.h"
#include "ui/color_static.h"
#include "ui/dialog.h"

class CSharedMem_Table;

// Colours of the banners and the colour buttons (0x00BBGGRR).
namespace console::colour {
inline constexpr ui::ColorRef kBlack = 0x000000;
inline constexpr ui::ColorRef kWhite = 0xFFFFFF;
inline constexpr ui::ColorRef kRed = 0x0000FF;
inline constexpr ui::ColorRef kGreen = 0x008000;
inline constexpr ui::ColorRef kButtonOff = 0xDADADA;
inline constexpr ui::ColorRef kConversionOn = 0xA4E426;
inline constexpr ui::ColorRef kRefreshStoppedOn = 0x00FFFF;
}  // namespace console::colour

class CZORVEKDlg : public ui::Dialog {
  public:
    using PageTexts = CVQM_PROG_INIFile::PageTexts;
    using SlotNumbers = CVQM_PROG_INIFile::SlotNumbers;
    using SlotTexts = CVQM_PROG_INIFile::SlotTexts;

    CZORVEKDlg();
    ~CZORVEKDlg() override;

    // Set by the application before the window is created.
    CVQM_PROG_INIFile* IniFile = nullptr;
    CSharedMem_Table* MemoryTable = nullptr;
    console::ApplicationState* State = nullptr;
    console::WindowSet* Windows = nullptr;

    // Screen DPI / 96, handed to the sequence test window.
    double DpiScaleX = 1.0;
    double DpiScaleY = 1.0;

    // The 48-cell monitor: the rows of the page shown, where the halves stand, the display
    // settings (conversion display, stopped refresh) and what each cell shows. Made by the
    // initialisation, on the application's current memory.
    std::unique_ptr<console::monitor::Monitor> Monitor;
    // Per-memory state: page lists by memory slot (row of the memory list), image state by
    // definition record.
    console::monitor::SiteMemoryState Site;

    int CurrentMemoryListIndex = 0;
    int CurrentDefinitionIndex = 0;
    std::string CurrentPagePath;
    int DisplayRadix = 10;  // 10 or 16
    int EndianType = 0;     // 0 little, 1 big

    // Coloured controls.
    ui::CColorStatic SiteStatic;      // 1621
    ui::CColorStatic AbnormalStatic;  // 1622
    std::array<ui::CColorStatic, 48> NameCells;
    CColorButton ConversionButton;   // 1640
    CColorButton RefreshStopButton;  // 1641

    // Texts of the read-only fields; MembersToControls moves them into the controls.
    std::string AddressText;            // 1560
    std::string SizeHexText;            // 1561
    std::string SizeDecimalText;        // 1562
    std::string AllocationFileText;     // 1565
    std::string AllocationCommentText;  // 1566
    std::string PageFileText;           // 1567
    std::string DefNameText;            // 1656
    std::string MappingNameText;        // 1659
    std::string ImageDataPathText;      // 1660
    std::string ReadPositionText;       // 1666, at most 18 characters
    std::string ReadPositionModeText;   // 1667

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnCancel() override;
    void OnClose() override;
    void OnDestroy() override;
    void PostNcDestroy() override;

    // Enables or disables every control that acts on the site or a memory.
    void EnableOperationControls(bool enable);

    // "終了": stores radix and byte order into the model, saves the site
    // selection and destroys the window.
    void OnBnClickedExit();
    // "システム管理操作...": the system-management window takes this window's place.
    void OnBnClickedSystemManagement();
    // "シーケンス操作 ...": the sequence test window takes this window's place, on the memory
    // selected here until it has loaded a file itself.
    void OnBnClickedSequence();
    // Offset in the current memory of the first row shown in the monitor's upper half.
    std::uint32_t UpperTopOffset() const;
    // Copies the window's state back into the INI model and saves the site selection.
    void SaveSettingsToIni();
    // Brings the window into the state the site describes.
    bool ReloadSiteSettings();
    // The operation allocation file changed: the window takes the model's lists over again.
    void TakeOverAllocation();
    // Enables "csv" and "xls" while the page shown exists as a file.
    void EnableCsvXlsButtons();

    void ColorConversionButton();
    void ColorRefreshStopButton();

    // Moves the text members into their controls.
    void MembersToControls();

    // ---- The monitor ----
    void OnTimer(int id) override;
    void OnVScroll(int code, int position, int barId) override;
    // Puts into the controls what the monitor changed since it was last shown.
    void ShowMonitor();
    void OnCbnSelchangeSharedMemory();
    void OnCbnSelchangeDefinitionPage();
    // Lists the pages of memory slot `slot` and shows its selected page; true when it loaded one.
    bool FillDefinitionPageList(int slot);
    // Loads page `page` of the current memory (-1: none) into the monitor.
    void LoadDefinitionPage(int page);
    void OnChangeValueEdit(int cell);
    void OnSetFocusValueEdit(int cell);
    void OnKillFocusValueEdit(int cell);
    void OnBnClickedUpdateValues();
    void OnBnClickedSetInitialValues();
    void OnBnClickedConversionDisplay();
    void OnBnClickedRefreshStop();
    void OnBnClickedSameScroll();
    void SetDisplayRadix(int radix);     // 10 or 16
    void SetEndianType(int endianType);  // 0 little, 1 big
    // A double click on the window's own surface writes the typed values.
    void OnLButtonDblClk();
    // Where the data display opens: the row of the value cell that lost the focus less than
    // three ticks ago, else the upper half's first row.
    std::uint32_t DataDisplayStartOffset() const;

    // ---- Data display, images and the about box (MainDialogImages.cpp) ----
    // "バイナリ表示＆設定 ...": the data display opens on the memory selected here.
    void OnBnClickedBinaryDisplay();
    // "読込 ...": an image chosen in the load dialog goes into its memory; the window records
    // it by definition record.
    void OnBnClickedLoadImage();
    // "保存 ...": a range of a memory is saved as an image pair.
    void OnBnClickedSaveImage();
    // The about box (the window's context menu and F1: there is no system menu here).
    void OnAbout();
    void InstallAboutShortcut();
    // Fields 1666/1667 from the image last loaded into the current memory, in the radix shown.
    void ShowImagePosition();

    // ---- Page files and the site folder ----
    void OnBnClickedPageCsv();
    void OnBnClickedPageXls();
    void OnBnClickedSiteFolder();

    // Timer of the monitor's refresh.
    static constexpr int kRefreshTimer = 2003;

  protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // One route of the command table: the ids firstId..lastId with one
    // notification go to a handler that takes the id's index in the range.
    struct CommandRoute {
        int firstId;
        int lastId;
        ui::Notification code;
        void (CZORVEKDlg::*handler)(int index);
    };
    static const CommandRoute kCommandRoutes[];
    // Routes a command to a handler that needs no index.
    template <void (CZORVEKDlg::*handler)()>
    void Call(int) {
        (this->*handler)();
    }

    void OnExitCommand(int index);
    void OnSystemManagementCommand(int index);
    void OnSequenceCommand(int index);

    void BindControls();
    void LoadConfiguration();
    void ShowFailureBanner(const std::string& text);
    void ShowSiteBanner();
    void BindConversion();
    void TakeOverMemoryLists();
    bool OpenSharedMemories();
    void ApplyVisibilitySwitches();
    void TakeDisplaySettings();
    void SaveBeforeClosing();
    void FillMemoryList();

    // Monitor helpers (MainDialogMonitor.cpp).
    void PrepareMonitorCells();
    void OnRadixCommand(int index);
    void OnEndianCommand(int index);
    void ShowCellLayout(int cell, const console::monitor::CellView& view);
    void ShowScrollBar(int barId, const console::monitor::ScrollBarView& bar);
    void CheckPageButton(int page);
    void ShowMemorySelection(const console::monitor::MemorySelection& selection);
    void ClearPage();
};
