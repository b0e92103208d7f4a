#pragma once
// "共有メモリデータ表示＆データ設定": 400 bytes of one shared memory in a
// hexadecimal grid refreshed every 300 ms, paging, the selected byte and
// writing it, the transfer of a block into another memory (only with
// EXT_MEMORY_COPY), the memory dump, the csv list of the monitor's rows and the
// site's img folder. A thin face over console::DataDisplayModel.
//
// Created hidden at start-up with no source memory; the main window, the
// sequence test window and the system-management window open it with ShowFor.
// "閉じる", the close box and Esc hide it; its timer keeps running.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

#include "console/engine/data_display/data_display_model.h"
#include "ui/dialog.h"

class CVQM_PROG_INIFile;

namespace ui {
class ComboBox;
class GridControl;
}  // namespace ui

// Where an opener puts the data display.
struct DataDisplayPlacement {
    QPoint TopLeft;  // screen position of the window's frame
    bool Topmost = false;
    // The system-management window's openers: the window stays where it stands while the
    // model's KeepPlacement and Placed are both set; otherwise it moves and Placed is set.
    bool KeepWhenPlaced = false;
};

class CDIALOG_IMAGEDISP : public ui::Dialog {
  public:
    static constexpr int kRefreshTimer = 3011;
    static constexpr int kRefreshPeriod = 300;

    CDIALOG_IMAGEDISP(const CSharedMem_Table& memoryTable, const CVQM_PROG_INIFile& iniFile);
    ~CDIALOG_IMAGEDISP() override;

    // Shows memory `sourceName` (its list label "【%03d】name") at `base` of `size` bytes from
    // `pageStart` on (its last page when `pageStart` lies at or past its end), with the
    // selection on the page's first byte: places the window, (re)starts the refresh timer, shows
    // it and refreshes it fully. False, and nothing happens, for a memory whose view is null.
    bool ShowFor(const std::string& sourceName, std::uint8_t* base, std::uint32_t size,
                 std::uint32_t pageStart, const DataDisplayPlacement& placement);

    // "ダンプリスト表示" writes the monitor's rows through this into the open csv dump list
    // (the application connects it to the main window's monitor); unset, the list stays empty.
    std::function<void()> WriteMonitorRows;

    console::DataDisplayModel& Model() { return model_; }
    ui::GridControl& Grid() { return *grid_; }

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnTimer(int id) override;
    void OnOK() override;      // "閉じる"
    void OnCancel() override;  // Esc and the close box
    void PostNcDestroy() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    struct CommandRoute {
        int id;
        ui::Notification code;
        void (CDIALOG_IMAGEDISP::*handler)();
    };
    static const CommandRoute kCommandRoutes[];

    void CreateGrid();
    void MakeRoomForGrid(const QRect& place);
    void PrepareFields();
    void FillMemoryLists();
    ui::ComboBox* Combo(int id) const;

    // The editable fields into the model, and the model back into every control.
    void ControlsToModel();
    void ModelToControls();
    // Also selects the memory lists' entries of the source and the target.
    void ModelToControlsWithMemories();
    void SetTextIfChanged(int id, const std::string& text);
    void ShowGrid();
    void ShowHighlight();
    void SetExpanded();
    void Place(const DataDisplayPlacement& placement);
    void CloseWindow();

    void OnShowAddress();
    void OnPageBack();
    void OnPageForward();
    void OnSetValue();
    void OnSourceMemory();
    void OnTargetMemory();
    void OnTransfer();
    void OnExpand();
    void OnAddressFocus();
    void OnAddressKillFocus();
    void OnAddressChanged();
    void OnValueFocus();
    void OnValueKillFocus();
    void OnValueChanged();
    void OnBinaryDump();
    void OnDumpList();
    void OnSiteFolder();
    void OnCellDoubleClicked(int row, int column);

    const CSharedMem_Table& memoryTable_;
    const CVQM_PROG_INIFile& iniFile_;
    console::DataDisplayModel model_;
    ui::GridControl* grid_ = nullptr;
    // How much larger than the template's placeholder the grid is, in pixels.
    QSize gridGrowth_{0, 0};
    // What the grid shows, so a tick touches only the cells that changed.
    console::GridTexts shownCells_;
    int shownHighlightRow_ = -1;
    int shownHighlightColumn_ = -1;
};
