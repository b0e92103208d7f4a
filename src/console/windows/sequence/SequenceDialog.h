#pragma once
// The sequence test window: a face over console::sequence::SequenceRunner. The
// engineer loads a sequence CSV of the site's seq folder, watches it in a tree
// and starts, continues, skips, selects and stops its run. The window forwards
// its buttons and timer ticks to the runner and shows what the runner tells it
// as its SequenceHost.
//
// Created hidden at start-up and owned by the main window; it takes the main
// window's place while it is shown. Its timers keep running while it is
// hidden, so a run goes on in the background.

#include <QPoint>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/engine/current_memory.h"
#include "console/engine/sequence/sequence_host.h"
#include "console/engine/sequence/sequence_runner.h"
#include "console/windows/window_set.h"
#include "ui/color_static.h"
#include "ui/dialog.h"
#include "ui/tree_ctrl_ex.h"

class CSharedMem_Table;
class CVQM_PROG_INIFile;

// What the data display is opened on from this window.
struct SequenceDataDisplayRequest {
    std::string SourceName;  // the runner's memory label "【%03d】name"
    std::uint8_t* SourceBase = nullptr;
    std::uint32_t SourceSize = 0;
    std::uint32_t PageStart = 0;
    QPoint TopLeft;  // screen position of the data display's frame; it stays on top
};

class CDIALOG_SEQTEST_dlg : public ui::Dialog, public console::sequence::SequenceHost {
  public:
    // Smallest size the user can give the window, frame included.
    static constexpr int kMinimumWidth = 954;
    static constexpr int kMinimumHeight = 730;

    CDIALOG_SEQTEST_dlg();
    ~CDIALOG_SEQTEST_dlg() override;

    // Set by the application before the window is created.
    CVQM_PROG_INIFile* IniFile = nullptr;
    CSharedMem_Table* MemoryTable = nullptr;
    console::WindowSet* Windows = nullptr;  // the main window to give the place back to
    double DpiScaleX = 1.0;
    double DpiScaleY = 1.0;
    // The memory the runner starts on (the main window's view, with no size until a memory is
    // chosen); afterwards the runner's Memory() holds the runner's memory.
    std::uint8_t* RunnerBase = nullptr;
    std::uint32_t RunnerSize = 0;
    // The main window's current memory, shown in the memory statics until a file is loaded.
    const console::CurrentMemory* MainMemory = nullptr;

    // Offset of the main window's first upper monitor row when it handed its memory over;
    // the data display opens there.
    std::uint32_t TopOffset = 0;

    // Connected by the application. The close box: save the settings and end the process.
    std::function<void()> EndProgram;
    std::function<void(const SequenceDataDisplayRequest&)> ShowDataDisplay;
    std::function<void()> HideDataDisplay;

    ui::CTreeCtrlEx SequenceTree;  // 1568
    ui::CColorStatic MessageLine;  // 1623

    // The runner exists once the window is created.
    console::sequence::SequenceRunner& Runner();
    const console::sequence::SequenceRunner& Runner() const;
    // True once a file was loaded with the load button: the window then keeps its own memory.
    bool LoadedByButton() const;
    // The main window's sequence button: the memory label (1545) and the runner's memory
    // chosen by that label (mode 1) or by def name (mode 2).
    void SetMemoryLabel(const std::string& label);
    int ExecuteDef(int mode, const std::string& name);
    // The tree item of statement `index` (nullptr outside the sequence) and the count node.
    ui::TreeItem StatementItem(int index) const;
    ui::TreeItem CountItem() const { return countItem_; }

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnTimer(int id) override;
    void OnCancel() override;  // Esc: as "閉じる"
    void OnClose() override;   // the close box ends the program
    void PostNcDestroy() override;

    void OnBnClickedLoad();
    void OnBnClickedClose();
    void OnBnClickedDataDisplay();

    // SequenceHost
    void ShowTree(const console::sequence::SequenceTree& tree) override;
    void SetTreeRedraw(bool enabled) override;
    void SetNodeColour(int index, console::sequence::ColorRef colour) override;
    void ExpandNode(int index) override;
    void CollapseNode(int index) override;
    void EnsureNodeVisible(int index) override;
    void ShowMessage(const std::string& text, console::sequence::ColorRef textColour,
                     console::sequence::ColorRef background) override;
    void ShowProgress(const std::string& text) override;
    void ShowItemTitle(const std::string& text) override;
    void ShowByteOrder(const std::string& text) override;
    void ShowRunnerMemory(const console::sequence::RunnerMemoryTexts& texts) override;
    void ShowFileName(const std::string& name) override;
    void EnableButton(console::sequence::RunButton button, bool enabled) override;
    void FocusStartButton() override;
    void SetStartCaption(bool continuing) override;
    void StartTimer(int id, int milliseconds) override;
    void StopTimer(int id) override;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    // One route of the command table: the ids firstId..lastId with one notification go to a
    // handler (a pair of ids is a bottom-row button and its top-row twin).
    struct CommandRoute {
        int firstId;
        int lastId;
        void (CDIALOG_SEQTEST_dlg::*handler)();
    };
    static const CommandRoute kCommandRoutes[];

    // The runner and what it writes to and reads from, made once the INI model and the
    // table are known.
    struct RunnerParts;

    void OnStartCommand();
    void OnSkipCommand();
    void OnSelectCommand();
    void OnStepAutoCommand();
    void OnCsvCommand();
    void OnXlsCommand();
    void OnLogDeleteCommand();
    void OnLogDisplayCommand();
    void OnSeqFolderCommand();

    void ShowInitialControls();
    void LayOut();
    ui::TreeView* Tree() const;
    ui::TreeItem NodeItem(int index) const;

    std::unique_ptr<RunnerParts> runner_;
    std::vector<ui::TreeItem> statementItems_;
    ui::TreeItem countItem_ = nullptr;
};
