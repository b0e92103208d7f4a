#pragma once
// The console's application object: the root of everything the process holds.
// It owns the configuration, the shared-memory table and the code tables,
// creates the top-level windows at start-up and keeps a pointer to each, and
// carries the outcome of the start. Every window reaches it through
// CurrentApp(); there is no other registry of windows or services.

#include <string>

#include "console/app/dialog_user_interface.h"
#include "service/code_tables.h"
#include "service/ini_model.h"
#include "service/shared_memory_table.h"

class CZORVEKDlg;
class CDIALOG_SEQTEST_dlg;
class CDIALOG_SITEMAKE_dlg;
class CDIALOG_IMAGEDISP;

// Outcomes of the main window's initialisation.
enum StartupOutcome : int {
    kStartupClean = 0,
    kStartupIniFailed = 1,
    kStartupSharedMemoryFailed = 2,
};

class CZORVEKApp {
  public:
    // Registers itself as the current application; one lives at a time.
    CZORVEKApp();
    ~CZORVEKApp();
    CZORVEKApp(const CZORVEKApp&) = delete;
    CZORVEKApp& operator=(const CZORVEKApp&) = delete;

    // Creates the windows (the main window's initialisation does the real work
    // of the start) and starts the site log writer. Always true: an unusable
    // site still gives a running console. A missing system INI file ends the
    // process with exit code 1 inside.
    bool InitInstance();
    // The process's exit code after the event loop has ended.
    int ExitInstance();

    service::CodeConversionf CodeTables;
    CSharedMem_Table MemoryTable;
    CVQM_PROG_INIFile IniFile;

    // Each window deletes itself once it is destroyed; nothing reads these
    // pointers after the main window is gone.
    CZORVEKDlg* MainDialog = nullptr;
    CDIALOG_SEQTEST_dlg* SequenceDialog = nullptr;
    CDIALOG_SITEMAKE_dlg* SystemDialog = nullptr;
    CDIALOG_IMAGEDISP* DataDisplay = nullptr;

    // Label of the ValueTextSYS binding; "---" until the binding replaces it.
    std::string SysLibraryLabel;
    int StartupState = kStartupClean;

  private:
    console::DialogUserInterface userInterface_;
};

// The application object of the process; null before it is constructed and after it is gone.
CZORVEKApp* CurrentApp();
