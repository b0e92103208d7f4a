#pragma once
// The system-management window: a face over console::site::SiteManagement.
// Every click goes to one engine call; after it the window shows the engine's
// state again (Render). The window supplies what the engine cannot do without
// widgets: the two name prompts and the wait while a copy or delete runs on
// its worker. Created hidden at start-up and owned by the main window, it takes
// the main window's place while it is shown.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/engine/application_state.h"
#include "console/engine/site/site_management.h"
#include "console/windows/window_set.h"
#include "ui/color_button.h"
#include "ui/color_static.h"
#include "ui/dialog.h"

class CSharedMem_Table;
class CVQM_PROG_INIFile;

class CDIALOG_SITEMAKE_dlg : public ui::Dialog, public console::site::SiteManagementHost {
  public:
    CDIALOG_SITEMAKE_dlg();
    ~CDIALOG_SITEMAKE_dlg() override;

    // Set by the application before the window is created.
    CVQM_PROG_INIFile* IniFile = nullptr;
    CSharedMem_Table* MemoryTable = nullptr;
    console::ApplicationState* State = nullptr;  // the system library's label
    console::WindowSet* Windows = nullptr;       // the main window to give the place back to

    // Connected by the application: the data display opens on the memory of the result, or
    // hides; the main window takes over the model after the allocation file changed.
    std::function<void(const console::site::CommandResult&)> ShowDataDisplay;
    std::function<void()> HideDataDisplay;
    std::function<void()> ReloadMainWindow;

    ui::CColorStatic SiteNameStatic;          // 1621, white on green
    std::array<CColorButton, 4> ModeButtons;  // 1613, 1550, 1525, 1614

    // The engine behind the window; it exists once the window is created.
    console::site::SiteManagement& Engine() { return *engine_; }

    // True while a copy or delete runs.
    bool Busy() const { return engine_ != nullptr && engine_->Busy(); }
    // Ways out of the program ask here first: while a copy or delete runs, `quit` is posted
    // once it has ended and true comes back (the caller stops); otherwise false.
    bool DeferWhileBusy(std::function<void()> quit);

    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    void OnOK() override;      // Enter
    void OnCancel() override;  // Esc and the close box
    void PostNcDestroy() override;

    // "閉じる": the main window comes back at this window's place and this window hides.
    void OnBnClickedClose();

    // Pushes the engine's state into the controls.
    void Render();

    // SiteManagementHost
    std::optional<std::string> AskSiteName() override;
    std::optional<std::string> AskDefinitionFileName(const std::string& folder,
                                                     const std::string& preset) override;
    void WaitForWorker(const std::function<bool()>& isDone) override;
    int MainWindowEndianType() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    // One route of the command table: the ids firstId..lastId with one notification go to a
    // handler that takes firstValue plus the id's index in the range.
    struct CommandRoute {
        int firstId;
        int lastId;
        ui::Notification code;
        void (CDIALOG_SITEMAKE_dlg::*handler)(int value);
        int firstValue;
    };
    static const CommandRoute kCommandRoutes[];

    void OnModeButton(int mode);
    void OnKindButton(int kind);
    void OnFilterButton(int filter);
    void OnActionButton(int place);
    void OnListDoubleClick(int list);
    void OnUpperListSelection(int);
    void OnOwnCommand(int command);

    console::site::ListSelection Selection() const;
    void Handle(const console::site::CommandResult& result);
    void RefillOnShowOrHide();
    void ApplyView(const console::site::ModeView& view);
    void ColourModeButtons();

    std::unique_ptr<console::site::SiteManagement> engine_;
    // The revision of each list (large, upper, lower) that its control shows.
    std::array<std::optional<unsigned>, 3> renderedRevisions_;
    unsigned renderedFocusRevision_ = 0;
};
